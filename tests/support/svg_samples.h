#pragma once
// SVG documents that the tests of the SVG kit and of the banner share.
#include <QByteArray>

namespace testsupport {

// A document the SVG check accepts (its drawing cost stays under the bound) that still takes the
// renderer seconds: one wide, round-joined zigzag drawn twenty times over the whole picture.
inline QByteArray slowButAcceptedSvg()
{
    QByteArray d = "M0 0";
    for (int i = 0; i < 4500; ++i)
        d += (i % 2 ? " L0 " : " L64 ") + QByteArray::number((i * 7) % 64);
    QByteArray uses;
    for (int i = 0; i < 20; ++i)
        uses += "<use xlink:href=\"#p\"/>";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
           "height=\"64\" viewBox=\"0 0 64 64\"><defs><path id=\"p\" d=\"" +
           d +
           "\" fill=\"none\" stroke=\"#2060e0\" stroke-width=\"50\" stroke-linejoin=\"round\" "
           "stroke-linecap=\"round\"/></defs>" +
           uses + "</svg>";
}

}  // namespace testsupport
