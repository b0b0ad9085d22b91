/*
 * Defines the evaluator's patterns, the default User-Agent and the brand globals, which start out
 * empty and writable.
 */
#include "config/shared_texts.h"

namespace rg_Velmora_MingLingJi {

// In "3-2" the minus follows a digit, so the operands are 3 and 2; in "3*-2" the second operand is
// -2.
const QString rg_ExprNumberPattern = QStringLiteral(R"re(((?<!\d)\-[\d\.]+|[\d\.]+))re");
const QString rg_ExprPowerOpPattern = QStringLiteral(R"re((\^|\&))re");
const QString rg_ExprModOpPattern = QStringLiteral(R"re((%|\\))re");
const QString rg_ExprMulOpPattern = QStringLiteral(R"re((\*|\/))re");
const QString rg_ExprAddOpPattern = QStringLiteral(R"re((\+|\-))re");
const QString rg_ExprStripPattern = QStringLiteral(R"re([^\d\.\+\-\*\/%\\\^\&\(\)]+)re");
// Differs from the strip pattern by also accepting white space and "=", which therefore do not
// make a text invalid.
const QString rg_ExprInvalidPattern = QStringLiteral(R"re([^\d\.\+\-\*\/%\\\^\&\(\)\s\=]+)re");
const QString rg_ExprOperatorPattern = QStringLiteral(R"re([\+\-\*\/%\\\^\&])re");
const QString rg_ExprDigitPattern = QStringLiteral(R"re(\d)re");

const QString rg_DefaultUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/106.0.0.0 "
                   "Safari/537.36 Edg/106.0.1370.52");

QString rg_BrandName;
QString rg_BrandContactNumber;
QString rg_BrandSiteHost;
QString rg_BrandLink;
QString rg_BrandTutorial;
QByteArray rg_BrandImage1;
QByteArray rg_BrandImage2;

}  // namespace rg_Velmora_MingLingJi
