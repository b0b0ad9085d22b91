#include "platform/ui/svg_kit.h"

#include "platform/ui/colors.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace plat::ui {

namespace {

std::atomic<int> g_renders{0};

void appendBytes(void* context, void* data, int size)
{
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), size);
}

// Bounds of a drawable document: nesting, elements written, and the cost of drawing it once every
// <use> is expanded (a few nested uses multiply into billions otherwise). An element costs one,
// plus a path's segments, a text's characters, a picture's pixels / 256 and, when the document
// dashes its strokes, the dashes along the element's outline.
constexpr int kMaxNesting = 64;
constexpr qint64 kMaxElements = 5000;
constexpr qint64 kMaxDrawCost = 100000;
constexpr int kMaxPictureSide = 1024;
constexpr qint64 kTextCharacterCost = 16;
constexpr qint64 kPicturePixelsPerCost = 256;

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

bool isNamed(QStringView name, QStringView wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

// A style text or attribute names nothing outside the document: no @import, and every url() is a
// reference "#id".
bool stylesStayInside(QStringView text)
{
    if (text.contains(u"@import", Qt::CaseInsensitive))
        return false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(u"url(", from, Qt::CaseInsensitive);
        if (at < 0)
            return true;
        qsizetype i = at + 4;
        while (i < text.size() && (text[i].isSpace() || text[i] == u'"' || text[i] == u'\''))
            ++i;
        if (i >= text.size() || text[i] != u'#')
            return false;
        from = i;
    }
}

// "data:image/...;base64,..." holding a PNG, JPEG, GIF or BMP picture that decodes whole and is
// at most kMaxPictureSide on each side; its pixel count, else -1. The renderer takes only a
// reference that begins with "data" exactly (no blank, no capitals) as data; anything else, "#id"
// included, it opens as a file.
qint64 smallDataPicturePixels(QStringView href)
{
    if (!href.startsWith(u"data:") || !href.sliced(5).startsWith(u"image/", Qt::CaseInsensitive))
        return -1;
    const qsizetype comma = href.indexOf(u',');
    if (comma < 0 || !href.first(comma).endsWith(u";base64", Qt::CaseInsensitive))
        return -1;
    QByteArray encoded;
    encoded.reserve(href.size() - comma);
    for (QChar c : href.sliced(comma + 1)) {
        if (c.unicode() > 0x7F)
            return -1;
        if (!c.isSpace())
            encoded.append(char(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return -1;
    QBuffer buffer(&decoded.decoded);
    if (!buffer.open(QIODevice::ReadOnly))
        return -1;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp")
        return -1;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return -1;
    if (reader.read().isNull())
        return -1;
    return qint64(size.width()) * size.height();
}

// The renderer's reading of numbers, mirrored: what it reads is what is measured, so no spelling
// makes it draw more than is counted.
bool isDigitAt(QStringView text, qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; }
bool isAt(QStringView text, qsizetype i, char16_t c) { return i < text.size() && text[i] == c; }

// Where a number may begin: a digit, a sign or a point.
bool numberStartsAt(QStringView text, qsizetype i)
{
    return isDigitAt(text, i) || isAt(text, i, u'-') || isAt(text, i, u'+') || isAt(text, i, u'.');
}

// A number from where one may begin, taken as the renderer takes it: sign, at most 255 characters
// of digits, point, digits and an exponent (its letter taken even without digits); what does not
// read as a number is 0. Values too large for a float stay large here (the renderer may make them
// 0), which only counts more.
double readNumber(QStringView text, qsizetype& i)
{
    constexpr int maxLength = 255;
    QByteArray digits;
    if (isAt(text, i, u'-')) {
        digits += '-';
        ++i;
    } else if (isAt(text, i, u'+')) {
        ++i;
    }
    const auto takeDigits = [&] {
        while (isDigitAt(text, i) && digits.size() < maxLength)
            digits += char(text[i++].unicode());
    };
    takeDigits();
    if (isAt(text, i, u'.') && digits.size() < maxLength) {
        digits += '.';
        ++i;
    }
    takeDigits();
    if ((isAt(text, i, u'e') || isAt(text, i, u'E')) && digits.size() < maxLength) {
        digits += 'e';
        ++i;
        if ((isAt(text, i, u'-') || isAt(text, i, u'+')) && digits.size() < maxLength)
            digits += char(text[i++].unicode());
        takeDigits();
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0.0;
}

void skipSpaces(QStringView text, qsizetype& i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
}

// A list of numbers as the renderer reads one: numbers apart by blanks and at most one comma, up
// to the first thing that cannot begin a number. With flags (an arc's "nnnffnn"), a flag is a
// single 0 or 1, and anything else ends the list.
std::vector<double> readNumbers(QStringView text, qsizetype& i, const char* pattern = nullptr)
{
    std::vector<double> numbers;
    const size_t patternLength = pattern ? std::strlen(pattern) : 0;
    skipSpaces(text, i);
    while (numberStartsAt(text, i)) {
        if (patternLength && pattern[numbers.size() % patternLength] == 'f') {
            if (!isAt(text, i, u'0') && !isAt(text, i, u'1'))
                break;
            numbers.push_back(text[i++] == u'1' ? 1.0 : 0.0);
        } else {
            numbers.push_back(readNumber(text, i));
        }
        skipSpaces(text, i);
        if (isAt(text, i, u','))
            ++i;
        skipSpaces(text, i);
    }
    return numbers;
}

std::vector<double> leadingNumbers(QStringView text)
{
    qsizetype i = 0;
    return readNumbers(text, i);
}

// A length attribute as a number of user units, at most as long as the renderer may take it: a
// unit or percentage may make it up to 100 times its number.
double lengthBound(QStringView text)
{
    text = text.trimmed();
    if (!numberStartsAt(text, 0))
        return 0;
    qsizetype i = 0;
    const double value = std::abs(readNumber(text, i));
    return value * (i < text.size() && !text.sliced(i).startsWith(u"px") ? 100.0 : 1.0);
}

struct PathMeasure {
    qint64 segments = 0;
    double length = 0;  // at least the length of the outline
};

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// An elliptical arc from a to b is at most the perimeter of its ellipse, whose radii grow as the
// renderer grows them when they cannot span the chord.
double arcLengthBound(QPointF a, QPointF b, double rx, double ry, double angleDegrees)
{
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0)
        return distance(a, b);
    const double angle = angleDegrees * M_PI / 180.0;
    const double dx = (a.x() - b.x()) / 2, dy = (a.y() - b.y()) / 2;
    const double x1 = std::cos(angle) * dx + std::sin(angle) * dy;
    const double y1 = -std::sin(angle) * dx + std::cos(angle) * dy;
    const double growth = std::sqrt(std::max(1.0, x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry)));
    return 2 * M_PI * growth * std::max(rx, ry);
}

// Segments and an outline length bound of path data, read as the renderer reads it: a command
// character, then a list of numbers taken by that command and its implicit repeats; numbers too
// few for a command are passed over, a character that is no command and carries no numbers is
// passed over, one that carries numbers ends the path.
PathMeasure measurePath(QStringView d)
{
    PathMeasure m;
    QPointF current, start, control;
    char16_t lastMode = 0;
    qsizetype i = 0;
    while (i < d.size()) {
        skipSpaces(d, i);
        if (i >= d.size())
            break;
        char16_t command = d[i++].unicode();
        const bool arc = command == u'a' || command == u'A';
        std::vector<double> numbers = readNumbers(d, i, arc ? "nnnffnn" : nullptr);
        if (command == u'z' || command == u'Z')
            numbers.push_back(0);
        size_t at = 0;
        while (at < numbers.size()) {
            const size_t left = numbers.size() - at;
            const double* v = numbers.data() + at;
            const bool relative = command >= u'a' && command <= u'z';
            const QPointF origin = relative ? current : QPointF();
            const auto point = [&](int k) { return origin + QPointF(v[k], v[k + 1]); };
            const QPointF reflected = 2 * current - control;
            double length = 0;
            QPointF end = current;
            size_t used = 0;
            switch (command) {
            case u'm':
            case u'M':
            case u'l':
            case u'L':
                if (left < 2) {
                    used = 1;
                    break;
                }
                end = point(0);
                used = 2;
                if (command == u'm' || command == u'M') {
                    start = end;
                    command = command == u'm' ? u'l' : u'L';  // further pairs draw lines
                } else {
                    length = distance(current, end);
                }
                break;
            case u'z':
            case u'Z':
                end = start;
                length = distance(current, start);
                used = 1;
                break;
            case u'h':
            case u'H':
                end = QPointF(relative ? current.x() + v[0] : v[0], current.y());
                length = distance(current, end);
                used = 1;
                break;
            case u'v':
            case u'V':
                end = QPointF(current.x(), relative ? current.y() + v[0] : v[0]);
                length = distance(current, end);
                used = 1;
                break;
            case u'c':
            case u'C':
            case u's':
            case u'S':
            case u'q':
            case u'Q':
            case u't':
            case u'T': {
                const char16_t upper = command & ~0x20;
                const size_t arity = upper == u'C' ? 6 : upper == u'T' ? 2 : 4;
                if (left < arity) {
                    used = left;
                    break;
                }
                used = arity;
                const char16_t lastUpper = lastMode & ~0x20;
                const bool cubicBefore = lastUpper == u'C' || lastUpper == u'S';
                const bool quadBefore = lastUpper == u'Q' || lastUpper == u'T';
                std::vector<QPointF> polygon{current};
                if (upper == u'C') {
                    polygon.insert(polygon.end(), {point(0), point(2), point(4)});
                    control = point(2);
                } else if (upper == u'S') {
                    polygon.insert(polygon.end(), {cubicBefore ? reflected : current, point(0), point(2)});
                    control = point(0);
                } else if (upper == u'Q') {
                    polygon.insert(polygon.end(), {point(0), point(2)});
                    control = point(0);
                } else {
                    control = quadBefore ? reflected : current;
                    polygon.insert(polygon.end(), {control, point(0)});
                }
                for (size_t k = 1; k < polygon.size(); ++k)
                    length += distance(polygon[k - 1], polygon[k]);
                end = polygon.back();
                break;
            }
            case u'a':
            case u'A':
                if (left < 7) {
                    used = left;
                    break;
                }
                used = 7;
                end = point(5);
                length = arcLengthBound(current, end, v[0], v[1], v[2]);
                break;
            default:
                return m;  // the renderer ends the path here
            }
            at += used;
            if (used == 0)
                break;
            current = end;
            m.length += length;
            ++m.segments;
            lastMode = command;
        }
    }
    return m;
}

double polylineLength(const std::vector<double>& numbers, bool closed)
{
    double length = 0;
    const size_t points = numbers.size() / 2;
    for (size_t k = 1; k < points; ++k)
        length += distance({numbers[2 * k - 2], numbers[2 * k - 1]}, {numbers[2 * k], numbers[2 * k + 1]});
    if (closed && points > 1)
        length += distance({numbers[0], numbers[1]}, {numbers[2 * points - 2], numbers[2 * points - 1]});
    return length;
}

// What the style texts, style attributes and presentation attributes say about dashed strokes.
// The dash count is bounded as outline length / dash period, both in the element's user units;
// that holds only while the pen is not cosmetic (a zero width, or vector-effect), so a document
// that dashes strokes with such a pen, or says something about dashes this does not read, is
// refused.
struct DashFacts {
    double shortestPeriod = std::numeric_limits<double>::infinity();
    bool unreadable = false;  // a dash array, width or effect this cannot bound
    bool cosmeticPen = false;
    bool dashed() const { return unreadable || std::isfinite(shortestPeriod); }

    void dashArray(QStringView value)
    {
        value = value.trimmed();
        if (value.isEmpty() || isNamed(value, u"none") || isNamed(value, u"inherit"))
            return;
        const std::vector<double> dashes = leadingNumbers(value);
        double period = 0;
        for (double dash : dashes) {
            if (!std::isfinite(dash) || dash < 0)
                unreadable = true;
            period += dash;
        }
        if (dashes.empty() || !(period > 0) || !std::isfinite(period))
            unreadable = true;
        else
            shortestPeriod = std::min(shortestPeriod, period);
    }
    void strokeWidth(QStringView value)
    {
        value = value.trimmed();
        if (isNamed(value, u"inherit"))
            return;
        qsizetype at = 0;
        const double width = numberStartsAt(value, 0) ? readNumber(value, at) : 0.0;
        if (!(width > 0) || !std::isfinite(width))
            cosmeticPen = true;
    }
    void property(QStringView name, QStringView value)
    {
        if (isNamed(name, u"stroke-dasharray"))
            dashArray(value);
        else if (isNamed(name, u"stroke-width"))
            strokeWidth(value);
        else if (isNamed(name, u"vector-effect"))
            cosmeticPen = true;
    }
    // Declarations "name: value" in a style text; comments dropped. An escape could spell a name
    // this would not see, so a text with one counts as unreadable.
    void declarations(QStringView text)
    {
        if (!text.contains(u"dash", Qt::CaseInsensitive) && !text.contains(u"stroke-width", Qt::CaseInsensitive) &&
            !text.contains(u"vector-effect", Qt::CaseInsensitive))
            return;
        if (text.contains(u'\\')) {
            unreadable = true;
            return;
        }
        QString plain;
        plain.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
                const qsizetype close = text.indexOf(u"*/", i + 2);
                if (close < 0)
                    break;
                i = close + 1;
                plain += u' ';
                continue;
            }
            plain += text[i];
        }
        for (QStringView name :
             {QStringView(u"stroke-dasharray"), QStringView(u"stroke-width"), QStringView(u"vector-effect")}) {
            for (qsizetype at = plain.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
                 at = plain.indexOf(name, at + 1, Qt::CaseInsensitive)) {
                qsizetype i = at + name.size();
                while (i < plain.size() && plain[i].isSpace())
                    ++i;
                if (i >= plain.size() || plain[i] != u':')
                    continue;  // a selector or a longer name, not this property
                qsizetype end = i + 1;
                while (end < plain.size() && plain[end] != u';' && plain[end] != u'}' && plain[end] != u'!')
                    ++end;
                property(name, QStringView(plain).sliced(i + 1, end - i - 1));
            }
        }
    }
};

struct SvgElement {
    qsizetype parent = -1;
    std::vector<qsizetype> children;
    // The ids a <use> may draw: every reference it carries, read both as written and trimmed (the
    // renderer of this Qt takes xlink:href as written, without its first character; others take
    // href, trimmed, before xlink:href). The count takes the costliest.
    std::vector<QString> useTargets;
    qint64 cost = 1;
    double outline = 0;  // a bound of its outline length, for dashes
};

// The cost of drawing the element at index, every <use> expanded; more than kMaxDrawCost (also
// for a <use> that draws itself) counts as kMaxDrawCost + 1.
qint64 drawCost(const std::vector<SvgElement>& elements, const QHash<QString, std::vector<qsizetype>>& ids,
                qsizetype index, std::vector<qint64>& memo, std::vector<char>& active)
{
    constexpr qint64 tooMuch = kMaxDrawCost + 1;
    if (memo[size_t(index)] >= 0)
        return memo[size_t(index)];
    if (active[size_t(index)])
        return tooMuch;
    active[size_t(index)] = 1;
    const SvgElement& element = elements[size_t(index)];
    qint64 total = std::min(tooMuch, element.cost);
    for (qsizetype child : element.children) {
        total = std::min(tooMuch, total + drawCost(elements, ids, child, memo, active));
        if (total == tooMuch)
            break;
    }
    qint64 drawn = 0;  // of the elements the references name, the renderer may take any
    for (const QString& id : element.useTargets) {
        if (total + drawn >= tooMuch)
            break;
        for (qsizetype target : ids.value(id))
            drawn = std::max(drawn, drawCost(elements, ids, target, memo, active));
    }
    total = std::min(tooMuch, total + drawn);
    active[size_t(index)] = 0;
    memo[size_t(index)] = total;
    return total;
}

bool isTextElement(QStringView name)
{
    return isNamed(name, u"text") || isNamed(name, u"tspan") || isNamed(name, u"textArea") || isNamed(name, u"tref");
}

// The outline length bound and segment count of a shape from its own attributes.
void measureShape(QStringView name, const QXmlStreamAttributes& attributes, SvgElement& element)
{
    const auto length = [&attributes](QStringView attribute) {
        for (const QXmlStreamAttribute& a : attributes)
            if (a.qualifiedName() == attribute)
                return lengthBound(a.value());
        return 0.0;
    };
    const auto text = [&attributes](QStringView attribute) {
        for (const QXmlStreamAttribute& a : attributes)
            if (a.qualifiedName() == attribute)
                return a.value();
        return QStringView();
    };
    if (isNamed(name, u"path")) {
        const PathMeasure m = measurePath(text(u"d"));
        element.cost += m.segments;
        element.outline = m.length;
    } else if (isNamed(name, u"polyline") || isNamed(name, u"polygon")) {
        const std::vector<double> numbers = leadingNumbers(text(u"points"));
        element.cost += qint64(numbers.size() / 2);
        element.outline = polylineLength(numbers, isNamed(name, u"polygon"));
    } else if (isNamed(name, u"rect")) {
        element.outline = 2 * (length(u"width") + length(u"height"));
    } else if (isNamed(name, u"circle")) {
        element.outline = 2 * M_PI * length(u"r");
    } else if (isNamed(name, u"ellipse")) {
        element.outline = 2 * M_PI * std::max(length(u"rx"), length(u"ry"));
    } else if (isNamed(name, u"line")) {
        element.outline = std::hypot(length(u"x1") + length(u"x2"), length(u"y1") + length(u"y2"));
    }
}

}  // namespace

bool isSelfContainedSvg(const QByteArray& source)
{
    if (source.isEmpty() || source.size() > kMaxSvgBytes)
        return false;
    QXmlStreamReader xml(source);
    xml.setNamespaceProcessing(false);  // names are judged as written, prefix and all
    std::vector<SvgElement> elements;
    QHash<QString, std::vector<qsizetype>> ids;
    std::vector<qsizetype> open;  // the elements not yet closed
    std::vector<char> openIsStyle, openIsText;
    qsizetype styleDepth = 0, textDepth = 0;
    bool anyText = false;
    QString styleText;  // every style element's text: the renderer reads text after a nested element too
    DashFacts dashes;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:                    // entities, external or expanding
        case QXmlStreamReader::EntityReference:        //
        case QXmlStreamReader::ProcessingInstruction:  // <?xml-stylesheet?>
            return false;
        case QXmlStreamReader::StartElement: {
            if (qsizetype(open.size()) >= kMaxNesting || qsizetype(elements.size()) >= kMaxElements)
                return false;
            const QStringView name = localName(xml.qualifiedName());
            const bool isUse = isNamed(name, u"use");
            const bool isImage = isNamed(name, u"image");
            const QXmlStreamAttributes attributes = xml.attributes();
            SvgElement element;
            element.parent = open.empty() ? -1 : open.back();
            for (const QXmlStreamAttribute& attribute : attributes) {
                const QStringView attributeName = localName(attribute.qualifiedName());
                const QStringView value = attribute.value();
                if (!stylesStayInside(value))
                    return false;
                if (isNamed(attributeName, u"href") || isNamed(attributeName, u"src")) {
                    if (isImage) {
                        const qint64 pixels = smallDataPicturePixels(value);
                        if (pixels < 0)
                            return false;
                        element.cost += pixels / kPicturePixelsPerCost;
                    } else if (!value.trimmed().startsWith(u'#')) {
                        return false;
                    } else if (isUse) {
                        element.useTargets.push_back(value.sliced(std::min<qsizetype>(1, value.size())).toString());
                        element.useTargets.push_back(value.trimmed().sliced(1).toString());
                    }
                } else if (attributeName == u"id") {
                    ids[value.toString()].push_back(qsizetype(elements.size()));
                    if (value.trimmed().size() != value.size())
                        ids[value.trimmed().toString()].push_back(qsizetype(elements.size()));
                } else if (isNamed(attributeName, u"style")) {
                    dashes.declarations(value);
                } else {
                    dashes.property(attributeName, value);
                }
            }
            measureShape(name, attributes, element);
            const bool isStyle = isNamed(name, u"style");
            const bool isText = isTextElement(name);
            anyText = anyText || isText;
            styleDepth += isStyle;
            textDepth += isText;
            const qsizetype index = qsizetype(elements.size());
            if (element.parent >= 0)
                elements[size_t(element.parent)].children.push_back(index);
            elements.push_back(std::move(element));
            open.push_back(index);
            openIsStyle.push_back(isStyle);
            openIsText.push_back(isText);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                styleDepth -= openIsStyle.back();
                textDepth -= openIsText.back();
                open.pop_back();
                openIsStyle.pop_back();
                openIsText.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (styleDepth > 0)
                styleText += xml.text();
            if (textDepth > 0 && !open.empty()) {
                SvgElement& holder = elements[size_t(open.back())];
                holder.cost = std::min(kMaxDrawCost + 1, holder.cost + xml.text().size() * kTextCharacterCost);
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || elements.empty() || !stylesStayInside(styleText))
        return false;
    dashes.declarations(styleText);
    if (dashes.dashed()) {
        // Glyph outlines have no bound here, nor has anything this could not read.
        if (dashes.unreadable || dashes.cosmeticPen || anyText)
            return false;
        for (SvgElement& element : elements) {
            const double count = std::ceil(element.outline / dashes.shortestPeriod);
            element.cost = std::min(kMaxDrawCost + 1, element.cost + qint64(std::min(count, double(kMaxDrawCost + 1))));
        }
    }
    std::vector<qint64> memo(elements.size(), -1);
    std::vector<char> active(elements.size(), 0);
    return drawCost(elements, ids, 0, memo, active) <= kMaxDrawCost;
}

namespace {

QByteArray render(const QByteArray& source, int width, int height, qint32 background, int format, bool needsSize)
{
    ++g_renders;
    if (width <= 0 || height <= 0 || source.isEmpty())
        return QByteArray();
    // The encoders count bytes in int: a larger picture would overrun their buffers (and is far
    // beyond any icon).
    if (qint64(width) * height > (qint64(1) << 27))
        return QByteArray();
    // The renderer opens whatever the document names (files, devices): only what names nothing
    // outside itself reaches it.
    if (!isSelfContainedSvg(source))
        return QByteArray();
    QSvgRenderer renderer(source);
    if (!renderer.isValid() || (needsSize && renderer.defaultSize().isEmpty()))
        return QByteArray();
    if (format == SvgBmp && background == 0)
        background = -1;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QByteArray();  // no memory for it
    picture.fill(background == 0 ? QColor(Qt::transparent) : toQColor(background == -1 ? 0x00FFFFFF : background));
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        renderer.render(&p, QRectF(0, 0, width, height));
    }
    QByteArray out;
    if (format == SvgBmp) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        QByteArray packed;  // stb wants rows without padding
        packed.reserve(qsizetype(width) * height * 3);
        for (int y = 0; y < height; ++y)
            packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(width) * 3);
        stbi_write_bmp_to_func(appendBytes, &out, width, height, 3, packed.constData());
        return out;
    }
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (format == SvgTga)
        stbi_write_tga_to_func(appendBytes, &out, width, height, 4, rgba.constBits());
    else
        stbi_write_png_to_func(appendBytes, &out, width, height, 4, rgba.constBits(), int(rgba.bytesPerLine()));
    return out;
}

}  // namespace

QByteArray renderSvg(const QByteArray& source, int width, int height, qint32 background, int format)
{
    return render(source, width, height, background, format, false);
}

QByteArray renderDownloadedSvg(const QByteArray& source, int width, int height, qint32 background, int format)
{
    return render(source, width, height, background, format, true);
}

int svgRenderCount() { return g_renders.load(); }

}  // namespace plat::ui
