#pragma once
// A plain transcription of where the print preview puts a drawing: the page picture, its drawing
// rectangle, "Full page" and the printed rectangle, written as the steps read, one line a step, in
// 32-bit integers with division truncating toward zero. Header only: the GUI tests use it.

namespace gr::reference {

struct PageGeometry {
    // Page picture.
    int PgW = 0, PgH = 0, pictureLeft = 0, pictureTop = 0;
    // The drawing on the page picture.
    int previewLeft = 0, previewTop = 0, previewW = 0, previewH = 0;
    // The drawing on the printed page.
    int printLeft = 0, printTop = 0, printW = 0, printH = 0;
};

inline PageGeometry pageGeometry(int W, int H, int PW, int PH, int rx, int ry, int S, int X, int Y,
                                 bool landscape, int clientWidth, int clientHeight) {
    PageGeometry g;
    // The page picture.
    const int r = PH * 100 / PW;
    if (!landscape) {
        g.PgW = 130;
        g.PgH = 130 * r / 100;
    } else {
        g.PgH = 130;
        g.PgW = (130 * 100) / r;
    }
    g.pictureLeft = (clientWidth - 180 - g.PgW) / 2 + 180;
    g.pictureTop = (clientHeight - g.PgH) / 2;
    const int kx = PW * 100 / W;
    const int ky = PH * 100 / H;
    const int w = ((g.PgW * 100 / kx) * rx * S) / 100;
    const int h = ((g.PgH * 100 / ky) * ry * S) / 100;
    g.previewLeft = (g.PgW - w) / 2 + X;
    g.previewTop = (g.PgH - h) / 2 + Y;
    g.previewW = w;
    g.previewH = h;

    // Printing.
    const int ox = (X * PW * 100) / g.PgW;
    const int oy = (Y * PH * 100) / g.PgH;
    int pw = (W * rx * S) / 100;
    pw = (pw * 94) / 100;
    int ph = (H * ry * S) / 100;
    ph = (ph * 94) / 100;
    g.printLeft = (PW - pw) / 2 + ox / 100;
    g.printTop = (PH - ph) / 2 + oy / 100;
    g.printW = pw;
    g.printH = ph;
    return g;
}

// "Full page" before the spin control clamps it.
inline int fullPageScale(int W, int H, int PW, int PH, int rx, int ry) {
    if (H > W) return PH * 100 / (H * ry) - 5;
    return PW * 100 / (W * rx) - 5;
}

}  // namespace gr::reference
