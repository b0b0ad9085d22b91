#pragma once
// The two product texts: empty until the start method fills them, before the settings are loaded.
#include <QString>

namespace rg_Velmora_MingLingJi {

// "Velmora·Pellidor"; the settings load falls back to the file named after it.
extern QString rg_ProductTitle;
// The about text the banner's usage notes show.
extern QString rg_ProductDescription;

// The title as shipped, for a load that runs before the start method filled the global.
QString shippedProductTitle();
QString shippedProductDescription();
// What the start method does first: fills both texts.
void fillProductTexts();

}  // namespace rg_Velmora_MingLingJi
