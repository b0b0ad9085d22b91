#include "config/ini_document.h"

#include "config/product_texts.h"
#include "engine/digests.h"
#include "engine/encodings.h"
#include "engine/line_reader.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "util/path_commands.h"

#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

namespace rg_Velmora_MingLingJi {

namespace {

// Converts a block in a detected encoding to UTF-16LE, without its byte-order mark. False when no
// converter knows the encoding: the block is then empty.
bool convertDetectedToUtf16(QByteArray& block)
{
    if (block.isEmpty())
        return true;
    qint32 markLength = 0;
    QString source = rg_DetectEncoding(block, false, markLength);
    QString target = QStringLiteral("UTF-16");
    if (rg_ConvertEncoding(block, source, target, markLength))
        return true;
    block.clear();
    return false;
}

}  // namespace

QString rg_VelmoraNeiCunPeiZhiJiLei::settingsFileName() { return QStringLiteral("软件配置.ini"); }

QString rg_VelmoraNeiCunPeiZhiJiLei::settingsFilePath()
{
    return plat::joinPath(plat::programFolder(), settingsFileName());
}

QByteArray rg_VelmoraNeiCunPeiZhiJiLei::utf16LeBytes(QStringView text)
{
    if (text.isEmpty())
        return {};
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), out.data());
    return out;
}

QString rg_VelmoraNeiCunPeiZhiJiLei::textFromUtf16Le(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return {};
    QString out(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.data(), out.size(), out.data());
    const qsizetype nul = out.indexOf(QChar(0));
    if (nul >= 0)
        out.truncate(nul);
    return out;
}

qint32 rg_VelmoraNeiCunPeiZhiJiLei::rg_LoadFromFile(const QString& path, qint32 mode)
{
    rg_Clear();
    m_filePath = path;  // also when the fall-back file is read: the next save goes here
    m_loadUnreadable = false;

    QByteArray block;
    bool fromFallback = false;
    const plat::FileType type = mode == 2 ? plat::statPath(path).type : plat::FileType::Regular;
    if (type == plat::FileType::Unknown) {
        // Something may be there that cannot be examined: it is not missing, and never overwritten.
        m_loadUnreadable = true;
    } else if (type != plat::FileType::Missing) {
        const plat::ReadStatus status = plat::readOwnFile(path, block);
        if (status != plat::ReadStatus::Ok && status != plat::ReadStatus::Missing)
            m_loadUnreadable = true;
        if (mode == 1 && !convertDetectedToUtf16(block))
            m_loadUnreadable = true;
    } else {
        const QString title = rg_ProductTitle.isEmpty() ? shippedProductTitle() : rg_ProductTitle;
        const QString fallback = plat::joinPath(plat::programFolder(), title + QStringLiteral(".ini"));
        if (plat::statPath(fallback).exists() && plat::readOwnFile(fallback, block) == plat::ReadStatus::Ok) {
            fromFallback = convertDetectedToUtf16(block);
        }
    }
    if (const QByteArray mark = rg_GetEncodingBom(QStringLiteral("UTF-16"), true); block.startsWith(mark))
        block.remove(0, mark.size());
    rg_ParseText(textFromUtf16Le(block));
    // Settings taken from the fall-back file are not on disk at the path yet: the next save writes them.
    m_digest = fromFallback ? QString() : rg_GetSha1Hex(block);
    return 1;
}

void rg_VelmoraNeiCunPeiZhiJiLei::rg_ParseText(const QString& text)
{
    rg_VelmoraDouRuYiHangLei reader;
    reader.rg_SetText(text);    // separator chosen from the text: CR LF, else CR, else LF
    KeyMap* current = nullptr;  // map nodes stay put, so the pointer survives later inserts
    while (!reader.atEnd()) {
        const QString lineText = reader.rg_ReadLine();
        const QStringView line(lineText);
        if (line.isEmpty())
            continue;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            current = &m_sections[line.sliced(1, line.size() - 2).toString()];
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        (*current)[line.left(eq).toString()] = line.sliced(eq + 1).toString();
    }
}

void rg_VelmoraNeiCunPeiZhiJiLei::appendSection(QString& out, const QString& name, const KeyMap& keys)
{
    if (keys.empty())
        return;
    out += u'[';
    out += name;
    out += u"]\r\n";
    for (const auto& [key, value] : keys) {
        out += key;
        out += u'=';
        out += value;
        out += u"\r\n";
    }
}

QString rg_VelmoraNeiCunPeiZhiJiLei::textSnapshot() const
{
    QString out;
    for (const auto& [name, keys] : m_sections)
        appendSection(out, name, keys);
    return out;
}

QString rg_VelmoraNeiCunPeiZhiJiLei::rg_ToText()
{
    // Copied before the first event is processed: a handler may add, remove or clear sections.
    std::vector<std::pair<QString, KeyMap>> snapshot;
    snapshot.reserve(m_sections.size());
    for (const auto& [name, keys] : m_sections)
        snapshot.emplace_back(name, keys);

    QString out;
    for (const auto& [name, keys] : snapshot) {
        plat::processPendingEvents();
        appendSection(out, name, keys);
    }
    return out;
}

bool rg_VelmoraNeiCunPeiZhiJiLei::rg_SaveToFile(const QString& path)
{
    const quint64 thisSave = ++m_saveCount;
    QString text = rg_ToText();
    // Another save ran while events were processed and wrote a newer state; writing our older
    // text now would put it back on disk. Write the document as it is now instead.
    if (m_saveCount != thisSave)
        text = textSnapshot();
    const QByteArray body = utf16LeBytes(text);
    const QString digest = rg_GetSha1Hex(body);

    const QString target = path.isEmpty() ? m_filePath : path;
    // The remembered digest describes the loaded file only; another target is always written.
    const bool toLoadedFile = target == m_filePath;
    if (toLoadedFile && digest == m_digest)
        return true;
    if (target.isEmpty())
        return false;
    if (toLoadedFile && m_loadUnreadable)
        return false;

    QByteArray bytes;
    bytes.reserve(body.size() + 2);
    bytes.append(rg_GetEncodingBom(QStringLiteral("UTF-16"), true));
    bytes.append(body);
    // Folders made as needed; written beside the target and renamed over it, so a failure keeps the
    // old file. Settings may name the user's files and folders: readable by the owner only, as are
    // the folders made for them.
    const QString parent = rg_GetParentPath(target);
    if ((!parent.isEmpty() && !plat::makeFolderChain(plat::OwnPath(parent), plat::NewFolders::OwnerOnly)) ||
        !plat::writeFileSafely(plat::OwnPath(target), bytes, true))
        return false;
    if (toLoadedFile)
        m_digest = digest;  // only now is this text on disk
    return true;
}

qint32 rg_VelmoraNeiCunPeiZhiJiLei::rg_SetValue(const QString& section, const QString& key, const QString& value)
{
    m_sections[section][key] = value;
    return 0;
}

void rg_VelmoraNeiCunPeiZhiJiLei::rg_Clear() { m_sections.clear(); }

}  // namespace rg_Velmora_MingLingJi
