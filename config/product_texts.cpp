/*
 * Keeps the product texts as literals behind functions that work at any time, and as writable
 * globals that stay empty until fillProductTexts copies the literals in. The title is also part of
 * a file name, so changing it changes which fall-back settings file is looked for.
 */
#include "config/product_texts.h"

namespace rg_Velmora_MingLingJi {

QString rg_ProductTitle;
QString rg_ProductDescription;

QString shippedProductTitle() { return QStringLiteral("Velmora·Pellidor"); }

QString shippedProductDescription()
{
    // Adjacent literals join without a break, so lines end just where \r\n is written. Without a
    // length argument the text is read up to its terminating zero.
    return QString::fromUtf16(
        u"Velmora·Pellidor 是一款桌面上的文件筛选工具，专门"
        u"用于在庞大的文件夹树中按多种条件挑出文件，并对挑出的文件进行批量处理。本程序于 2024-12-31 "
        u"完成重写，速度和稳定性都有明显提升。\r\n"
        u"\r\n"
        u"用法举例：找出包含某个关键词的网页；找出超过 100MB "
        u"的视频；找出最近三天修改过的文档；找出内容相同的重复文件，或内容相似的文章。\r\n"
        u"\r\n"
        u"程序内置文件归类和文件统计两个工具：归类工具按关键词或名称模板把文件分批移动或复制到不同的文件夹；统计工具列"
        u"出每个文件夹中的文件数量和子文件夹数量。\r\n"
        u"\r\n"
        u"【文字筛选】在文件名、文件内容或两者中查找关键词，支持任意关键词、全部关键词、不含关键词、通配符和正则表达式"
        u"等七种方式。\r\n"
        u"【长度筛选】按文件大小、文本长度（可去除网页标签和空白）或文件名长度筛选，支持范围、上限、下限、等于和约等于"
        u"。\r\n"
        u"【时间筛选】按文件时间筛选，可只比较日期、只比较时间或比较单个字段。\r\n"
        u"【重复筛选】按摘要或大小找出重复文件，也可按文件名或内容的相似程度分组，相似度从百分之百到百分之十。\r\n"
        u"\r\n"
        u"结果操作：对选中的文件可以打开、定位、查看、复制名称、复制路径、导出列表、删除到回收站、移动或复制到指定文件"
        u"夹，以及一键移到上级目录。\r\n"
        u"\r\n"
        u"技巧一：把文件和文件夹拖放到“开始”按钮上可立即筛选；拖放到结果列表上则不经筛选直接列出。\r\n"
        u"技巧二：设置了内容条件时，请把文件名过滤器设为“*.htm|*.html|*.txt”，只检查文本文件，筛选速度会快很多。\r\n"
        u"\r\n"
        u"说明：名称以“.”开头的文件夹是隐藏文件夹，筛选、统计和归类都不进入它们（其中的文件不会列出或统计）；"
        u"筛选和统计结束时会在标题中说明有多少个隐藏文件夹未读取或未统计。");
}

// A second call puts the shipped texts back over whatever the globals hold by then.
void fillProductTexts()
{
    rg_ProductDescription = shippedProductDescription();
    rg_ProductTitle = shippedProductTitle();
}

}  // namespace rg_Velmora_MingLingJi
