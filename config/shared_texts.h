#pragma once
// Constant texts shared by the editor's expression evaluator and the web client, and the brand
// override values (empty unless configured; while rg_BrandName is empty nobody reads the others).
#include <QByteArray>
#include <QString>

namespace rg_Velmora_MingLingJi {

// Expression evaluator patterns.
extern const QString rg_ExprNumberPattern;    // one operand: a minus only where no digit precedes
extern const QString rg_ExprPowerOpPattern;   // first precedence class
extern const QString rg_ExprModOpPattern;     // second class
extern const QString rg_ExprMulOpPattern;     // third class
extern const QString rg_ExprAddOpPattern;     // fourth class
extern const QString rg_ExprStripPattern;     // runs that are no part of an expression
extern const QString rg_ExprInvalidPattern;   // a match makes the text invalid
extern const QString rg_ExprOperatorPattern;  // the text must hold an operator
extern const QString rg_ExprDigitPattern;     // the text must hold a digit

// The User-Agent the web client sends when a request names none.
extern const QString rg_DefaultUserAgent;

// Brand override values.
extern QString rg_BrandName;
extern QString rg_BrandContactNumber;
extern QString rg_BrandSiteHost;
extern QString rg_BrandLink;
extern QString rg_BrandTutorial;
extern QByteArray rg_BrandImage1;
extern QByteArray rg_BrandImage2;

}  // namespace rg_Velmora_MingLingJi
