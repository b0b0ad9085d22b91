#include "config/code_page_table.h"

namespace rg_Velmora_MingLingJi {

// A constant initialised at compile time, so it is usable during the start-up of other globals.
// The last description ends with a blank, as it always has.
const QStringView rg_CodePageTable = QStringView(u"\r\n"
                                                 u"708,ASMO-708,阿拉伯字符 (ASMO 708)\r\n"
                                                 u"720,DOS-720,阿拉伯字符 (DOS)\r\n"
                                                 u"28596,iso-8859-6,阿拉伯字符 (ISO)\r\n"
                                                 u"1256,windows-1256,阿拉伯字符 (Windows)\r\n"
                                                 u"1257,windows-1257,波罗的海字符 (Windows)\r\n"
                                                 u"852,ibm852,中欧字符 (DOS)\r\n"
                                                 u"28592,iso-8859-2,中欧字符 (ISO)\r\n"
                                                 u"1250,windows-1250,中欧字符 (Windows)\r\n"
                                                 u"936,gbk,简体中文 (GB2312)\r\n"
                                                 u"950,big5,繁体中文 (Big5)\r\n"
                                                 u"862,DOS-862,希伯来字符 (DOS)\r\n"
                                                 u"866,cp866,西里尔字符 (DOS)\r\n"
                                                 u"874,windows-874,泰语 (Windows)\r\n"
                                                 u"932,shift_jis,日语 (Shift-JIS)\r\n"
                                                 u"949,ks_c_5601-1987,朝鲜语\r\n"
                                                 u"1251,windows-1251,西里尔字符 (Windows)\r\n"
                                                 u"1252,iso-8859-1,西欧字符\r\n"
                                                 u"1253,windows-1253,希腊字符 (Windows)\r\n"
                                                 u"1254,iso-8859-9,土耳其字符 (Windows)\r\n"
                                                 u"1255,windows-1255,希伯来字符 (Windows)\r\n"
                                                 u"1258,windows-1258,越南字符 (Windows)\r\n"
                                                 u"20866,koi8-r,西里尔字符 (KOI8-R)\r\n"
                                                 u"21866,koi8-ru,西里尔字符 (KOI8-U)\r\n"
                                                 u"28595,iso-8859-5,西里尔字符 (ISO)\r\n"
                                                 u"28597,iso-8859-7,希腊字符 (ISO)\r\n"
                                                 u"28598,iso-8859-8,希伯来字符 (ISO-Visual)\r\n"
                                                 u"38598,iso-8859-8-i,希伯来字符 (ISO-Logical)\r\n"
                                                 u"50932,_autodetect,日语 (自动选择)\r\n"
                                                 u"51932,euc-jp,日语 (EUC)\r\n"
                                                 u"52936,hz-gb-2312,简体中文 (HZ)\r\n"
                                                 u"65001,utf-8,Unicode (UTF-8) \r\n");

}  // namespace rg_Velmora_MingLingJi
