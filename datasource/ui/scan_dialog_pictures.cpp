// The kept bitmaps of the scan dialog.
#include "ui/scan_dialog_pictures.h"

#include <vector>

namespace {

struct KeptPicture {
    HINSTANCE module;
    int id;
    HBITMAP bitmap;  // null: the module has no such bitmap (not asked again)
};

// A few dozen pictures at most: a list is enough.
std::vector<KeptPicture>& Kept() {
    static std::vector<KeptPicture> kept;
    return kept;
}

}  // namespace

HBITMAP DialogPicture(HINSTANCE module, int id) {
    if (id <= 0) return nullptr;
    for (const KeptPicture& picture : Kept()) {
        if (picture.module == module && picture.id == id) return picture.bitmap;
    }
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    Kept().push_back(KeptPicture{module, id, bitmap});
    return bitmap;
}

void FreeDialogPictures() {
    for (const KeptPicture& picture : Kept()) {
        if (picture.bitmap) DeleteObject(picture.bitmap);
    }
    Kept().clear();
}
