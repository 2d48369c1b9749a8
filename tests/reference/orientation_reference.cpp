#include "reference/orientation_reference.h"

namespace gr::reference {

// The orientation rule as the EXIF standard words it: where stored row 0 and stored column 0 belong
// in the upright picture. Maps every stored pixel forward to its upright place.
Bitmap uprightByExif(const Bitmap& stored, int orientation) {
    const int w = stored.width(), h = stored.height();
    const bool swapped = orientation >= 5;
    Bitmap upright(swapped ? h : w, swapped ? w : h);
    for (int sy = 0; sy < h; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            int x = 0, y = 0;
            switch (orientation) {
                case 1:
                    x = sx, y = sy;
                    break;  // row 0 top, column 0 left
                case 2:
                    x = w - 1 - sx, y = sy;
                    break;  // row 0 top, column 0 right
                case 3:
                    x = w - 1 - sx, y = h - 1 - sy;
                    break;  // row 0 bottom, column 0 right
                case 4:
                    x = sx, y = h - 1 - sy;
                    break;  // row 0 bottom, column 0 left
                case 5:
                    x = sy, y = sx;
                    break;  // row 0 left, column 0 top
                case 6:
                    x = h - 1 - sy, y = sx;
                    break;  // row 0 right, column 0 top
                case 7:
                    x = h - 1 - sy, y = w - 1 - sx;
                    break;  // row 0 right, column 0 bottom
                case 8:
                    x = sy, y = w - 1 - sx;
                    break;  // row 0 left, column 0 bottom
            }
            for (int c = 0; c < 3; ++c)
                upright.row(y)[3 * x + c] = stored.row(sy)[3 * sx + c];
        }
    }
    return upright;
}

}  // namespace gr::reference
