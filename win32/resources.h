#pragma once

// Resource identifiers shared by the program and its resource files.
#define LANYUE_ICON 1       // the icon group of assets/lanyue.rc
#define LANYUE_BACKGROUND 2 // the background picture, a JPEG
