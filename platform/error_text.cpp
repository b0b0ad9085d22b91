/*
 * Turns errno values and GIO errors into text for the user, in Chinese where a reason is listed. A
 * plain errno value is looked up in one table, with the C library's text as the fallback. A GIO
 * error passes through several steps, from the most certain to the least: its code where GIO alone
 * has that reason, its code translated to errno, an errno text recognised at the end of its
 * message, and finally the message itself. The errno routes end in the same table, so a failure
 * reads the same whether a system call or GIO reported it.
 */
#include "platform/error_text.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

// Chinese reasons for the errno values a file operation meets; nullptr for the rest.
const char16_t* chineseReason(int errnoValue)
{
    // The results are string literals, so nobody frees them. On Linux EWOULDBLOCK equals EAGAIN
    // and EOPNOTSUPP equals ENOTSUP; adding a case for either would not compile.
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return u"权限不足";
    case ENOSPC:
        return u"磁盘空间不足";
    case EDQUOT:
        return u"磁盘配额已用完";
    case EROFS:
        return u"只读文件系统";
    case ENAMETOOLONG:
        return u"文件名过长";
    case ENOENT:
        return u"文件不存在";
    case EBUSY:
        return u"设备忙";
    case EIO:
        return u"输入/输出错误";
    case EEXIST:
        return u"文件已存在";
    case ENOTEMPTY:
        return u"文件夹不为空";
    case EXDEV:
        return u"不能跨文件系统操作";
    case ELOOP:
        return u"符号链接过多";
    case EISDIR:
        return u"是一个文件夹";
    case ENOTDIR:
        return u"不是文件夹";
    case EMFILE:
        return u"打开的文件过多";
    case ENFILE:
        return u"系统打开的文件过多";
    case ENOMEM:
        return u"内存不足";
    case ETXTBSY:
        return u"文件正被程序使用";
    case EINVAL:
        return u"无效的参数";
    case EFBIG:
    case EOVERFLOW:
        return u"文件过大";
    case EMLINK:
        return u"链接数过多";
    case EAGAIN:
        return u"资源暂时不可用";
    case EINTR:
        return u"操作被中断";
    case ENODEV:
    case ENXIO:
        return u"设备不存在";
    case ESTALE:
        return u"网络文件已失效";
    case ENOTSUP:
        return u"不支持此操作";
    case ENOSYS:
        return u"系统不支持此操作";
    case ETIMEDOUT:
        return u"操作超时";
    case ECANCELED:
        return u"操作已取消";
    case EBADF:
        return u"无效的文件描述符";
    case EPIPE:
        return u"管道已断开";
    case ENOTCONN:
        return u"未连接";
    case ECONNREFUSED:
        return u"连接被拒绝";
    case EHOSTUNREACH:
    case ENETUNREACH:
        return u"网络不可达";
    case EUCLEAN:
        return u"文件系统已损坏";
    // Not an error number: gioErrorText asks for 0 when an error carries nothing usable.
    case 0:
        return u"未知错误";
    default:
        return nullptr;
    }
}

// The errno value a GIO code stands for; 0 where it has none.
int errnoOfGioCode(int code)
{
    switch (code) {
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_EXISTS:
        return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY:
        return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY:
        return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY:
        return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ENAMETOOLONG;
    // GIO means symbolic links on the way to a file here, hence ELOOP and not EMLINK, which is
    // about the number of hard links.
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ELOOP;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    case G_IO_ERROR_INVALID_ARGUMENT:
        return EINVAL;
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_READ_ONLY:
        return EROFS;
    case G_IO_ERROR_TIMED_OUT:
        return ETIMEDOUT;
    case G_IO_ERROR_BUSY:
        return EBUSY;
    case G_IO_ERROR_WOULD_BLOCK:
        return EAGAIN;
    case G_IO_ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case G_IO_ERROR_CANCELLED:
        return ECANCELED;
    // G_IO_ERROR_CONNECTION_CLOSED has the same value, so it is covered here and cannot get a case
    // of its own.
    case G_IO_ERROR_BROKEN_PIPE:
        return EPIPE;
    case G_IO_ERROR_NOT_CONNECTED:
        return ENOTCONN;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return ECONNREFUSED;
    case G_IO_ERROR_HOST_UNREACHABLE:
        return EHOSTUNREACH;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return ENETUNREACH;
    case G_IO_ERROR_NO_SUCH_DEVICE:
        return ENODEV;
    // Includes the general G_IO_ERROR_FAILED. Returning 0 sends the caller on to the message text.
    default:
        return 0;
    }
}

// Codes that have no errno of their own.
const char16_t* chineseGioReason(int code, GioAction action)
{
    // The codes here and in errnoOfGioCode do not overlap; one listed in both would get its text
    // from here, as this table is asked first.
    switch (code) {
    case G_IO_ERROR_NOT_SUPPORTED:
        // The trash says so when the file's mount has no trash folder (or may not have one); a
        // launch when no program is registered for the type.
        return action == GioAction::Trash ? u"该位置不支持回收站" : u"没有可以打开它的程序";
    case G_IO_ERROR_NOT_REGULAR_FILE:
        return u"不是普通文件";
    case G_IO_ERROR_INVALID_FILENAME:
        return u"文件名无效";
    case G_IO_ERROR_CLOSED:
        return u"文件已关闭";
    case G_IO_ERROR_HOST_NOT_FOUND:
        return u"找不到主机";
    case G_IO_ERROR_INVALID_DATA:
        return u"数据无效";
    default:
        return nullptr;
    }
}

// GIO builds most messages as "<what failed>: " + g_strerror(errno): the errno value whose text
// ends the message, 0 when none does.
int errnoEndingMessage(const char* message)
{
    const size_t length = std::strlen(message);
    // Beyond the largest errno value Linux knows.
    constexpr int kLastErrno = 200;
    for (int value = 1; value <= kLastErrno; ++value) {
        // g_strerror gives UTF-8 in the current language, as GIO's messages do, so the comparison
        // does not depend on English.
        const char* text = g_strerror(value);
        const size_t n = std::strlen(text);
        // "Error opening file: Permission denied" has 37 bytes and the text for EACCES 17, so the
        // text is compared at 20 and the separator at 18. Requiring n + 2 bytes keeps both offsets
        // inside the message, and the separator rules out a text that is merely the tail of a
        // longer phrase.
        if (n > 0 && length >= n + 2 && std::strcmp(message + length - n, text) == 0 &&
            std::strncmp(message + length - n - 2, ": ", 2) == 0)
            return value;
    }
    return 0;
}

}  // namespace

QString errorText(int errnoValue)
{
    if (const char16_t* reason = chineseReason(errnoValue))
        return QString::fromUtf16(reason);
    char buffer[256];
    // This strerror_r returns the text's address, which may be a constant string and not the
    // buffer, so the result is used and the buffer never read directly. The QString copies it
    // before the buffer goes away.
    return QString::fromLocal8Bit(::strerror_r(errnoValue, buffer, sizeof buffer));
}

QString gioErrorText(const _GError* error, GioAction action)
{
    // No error gives an empty string, unlike an error without details, which gives the text for 0.
    if (!error)
        return QString();
    // Codes have meaning only within their domain; the same number from another one would pick a
    // wrong reason. Such errors go straight to the message.
    if (error->domain == G_IO_ERROR) {
        if (const char16_t* reason = chineseGioReason(error->code, action))
            return QString::fromUtf16(reason);
        if (const int value = errnoOfGioCode(error->code))
            return errorText(value);
    }
    // A null message becomes an empty one, which matches no errno text and ends at errorText(0)
    // below.
    const char* message = error->message ? error->message : "";
    if (const int value = errnoEndingMessage(message))
        return errorText(value);
    return *message ? QString::fromUtf8(message) : errorText(0);
}

}  // namespace plat
