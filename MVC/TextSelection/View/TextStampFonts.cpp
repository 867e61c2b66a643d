/*
 * Holds the fixed table of the text stamp's faces and hands it out as a read-only view. Each row
 * pairs a face's PostScript name with its font file, and the two can differ, as
 * LobsterTwo-BoldItalic in lobster.otf shows. The font picker addresses the rows by position, so
 * moving a row moves its face in the picker and changes what a given index means.
 */
#include "TextStampFonts.h"

namespace inkvale {

// Sans, serif, slab, script and handwriting, display, monospace: 48 faces that look
// unlike one another, each with its licence beside it in resources/fonts/.
constexpr BundleFont kTextStampFonts[] = {
    {"Cabin-Regular", "Cabin-Regular.otf"},
    {"Cantarell-Regular", "Cantarell-Regular.otf"},
    {"Comfortaa-Regular", "Comfortaa-Regular.ttf"},
    {"Quicksand-Regular", "Quicksand-Regular.ttf"},
    {"Sora-Regular", "Sora-Regular.otf"},
    {"Jura-Regular", "Jura-Regular.otf"},
    {"Dosis-Book", "Dosis-Book.otf"},
    {"B612-Regular", "B612-Regular.otf"},
    {"OpenDyslexic-Regular", "OpenDyslexic-Regular.otf"},
    {"Karla-Regular", "Karla-Regular.otf"},
    {"EBGaramond12-Regular", "EBGaramond12-Regular.otf"},
    {"GoudyBookletter1911", "GoudyBookletter1911.otf"},
    {"Fanwood", "Fanwood.otf"},
    {"LindenHill", "LindenHill.otf"},
    {"Prociono", "Prociono.otf"},
    {"Quattrocento", "Quattrocento-Regular.otf"},
    {"Century-Catalogue", "Century-Catalogue.ttf"},
    {"Arapey-Regular", "Arapey-Regular.otf"},
    {"AccanthisADFStd-Regular", "AccanthisADFStd-Regular.otf"},
    {"Caladea-Regular", "Caladea-Regular.ttf"},
    {"RobotoSlab-Regular", "RobotoSlab-Regular.otf"},
    {"GNUTypewriter", "GNUTypewriter.ttf"},
    {"DancingScript", "DancingScript-Regular.otf"},
    {"KaushanScript-Regular", "KaushanScript-Regular.otf"},
    {"LobsterTwo-BoldItalic", "lobster.otf"},
    {"Kristi", "Kristi.ttf"},
    {"Rufscript", "Rufscript010.ttf"},
    {"breipfont", "Breip.ttf"},
    {"Havana-Regular", "Havana-Regular.otf"},
    {"ComicNeue-Regular", "ComicNeue-Regular.otf"},
    {"HumorSans", "Humor-Sans.ttf"},
    {"TomsonTalks", "TomsonTalks.ttf"},
    {"LeckerliOne-Regular", "LeckerliOne-Regular.ttf"},
    {"Joscelyn", "Joscelyn-Regular.otf"},
    {"BebasNeueRegular", "BebasNeue-Regular.otf"},
    {"YanoneKaffeesatz-Regular", "YanoneKaffeesatz-Regular.otf"},
    {"CabinSketch-Regular", "CabinSketch-Regular.ttf"},
    {"BlankenburgUNZ1A", "Blankenburg_UNZ1A.ttf"},
    {"LeMurmure-Regular", "le-murmure.otf"},
    {"NationalPark-Regular", "NationalPark-Regular.otf"},
    {"FerriteCoreDX-Regular", "FerriteCoreDX-Regular.otf"},
    {"C-64-Regular", "C-64-Regular.ttf"},
    {"Inconsolata", "Inconsolata.otf"},
    {"AnonymousPro", "Anonymous-Pro.ttf"},
    {"FantasqueSansMono-Regular", "FantasqueSansMono-Regular.otf"},
    {"3270-Regular", "3270-Regular.ttf"},
    {"Hermit-medium", "Hermit-medium.otf"},
    {"OCRA", "OCRA.ttf"},
};

// The span points into an array with static storage, so callers may keep it without copying and it
// stays valid until the program ends. Its length comes from the array: 48 rows now, with indexes 0
// to 47. A row added to the table reaches the picker with no count to update elsewhere.
std::span<const BundleFont> textStampFonts() { return kTextStampFonts; }

}  // namespace inkvale
