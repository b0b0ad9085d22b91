/*
 * Passes a window handle and a text between editor instances through two files in one folder. One
 * function writes the handle; the other raises a given window, then reads the text file and
 * removes it. If the folder is refused, nothing is written or read.
 */
#include "util/editor_handover.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

#include <QStringDecoder>

#include <atomic>

namespace rg_Velmora_MingLingJi {

namespace {
std::atomic<WindowRaiser> g_raiser{nullptr};

// "ini/" of the program folder, made when missing; empty when it is a link or another user's.
QString iniFolder() { return plat::privateProgramFolder(QStringLiteral("ini")); }
}  // namespace

void setHandOverWindowRaiser(WindowRaiser raiser) { g_raiser.store(raiser); }

void rg_RecordActiveWindowHandle(qint64 windowHandle)
{
    const QString folder = iniFolder();
    if (folder.isEmpty())
        return;
    // Low byte first whatever the byte order of the machine: 12 becomes 31 00 32 00 in hex.
    const QString digits = QString::number(windowHandle);
    QByteArray bytes;
    bytes.reserve(digits.size() * 2);
    for (QChar c : digits) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    plat::writeFileSafely(plat::OwnPath(plat::joinPath(folder, u"已活动的主窗口句柄.txt")), bytes, true);
}

qint32 rg_TakePassedText(qint32 code, qint64 windowHandle, QString& text)
{
    if (code != 35 && code != 1)
        return 0;
    // Raising comes before reading, so the window is shown even when the text cannot be read.
    if (windowHandle != 0) {
        if (WindowRaiser raiser = g_raiser.load())
            raiser(windowHandle);
    }
    if (code == 1)
        return 0;
    const QString folder = iniFolder();
    if (folder.isEmpty()) {
        text.clear();
        return 0;
    }
    const QString path = plat::joinPath(folder, u"传递文本.txt");
    QByteArray bytes;
    const plat::ReadStatus status = plat::readOwnFile(path, bytes);
    if (status != plat::ReadStatus::Ok && status != plat::ReadStatus::Missing) {
        // Unreadable is not empty: deleting it would lose the paths handed over.
        text.clear();
        return 0;
    }
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    // Removed once read, so that the next call does not take the same paths again.
    if (status == plat::ReadStatus::Ok)
        plat::removeFile(plat::OwnPath(path));
    return 1;
}

}  // namespace rg_Velmora_MingLingJi
