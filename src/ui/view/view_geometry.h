#pragma once
// The arithmetic of the preview display, apart from the widgets so that it can be checked on its own:
// centring, keeping pictures in bounds, zooming about the centre, the held-button zoom repeat, and
// fitting a picture to the full-screen preview. Integer division truncates toward zero throughout.

namespace gr {

// ZoomDirection values while a zoom button is held.
inline constexpr int kZoomNone = -1;
inline constexpr int kZoomOut = 1;
inline constexpr int kZoomIn = 3;

// CenterImages on one axis: the picture's position in its box.
constexpr int centredPosition(int boxExtent, int pictureExtent) {
    return boxExtent / 2 - pictureExtent / 2;
}

// BoundImages on one axis: a picture smaller than its box stays wholly inside it; a larger one keeps
// the box wholly covered.
constexpr int boundedPosition(int position, int boxExtent, int pictureExtent) {
    if (pictureExtent < boxExtent) {
        if (position < 0) return 0;
        if (position > boxExtent - pictureExtent) return boxExtent - pictureExtent;
        return position;
    }
    if (position < boxExtent - pictureExtent) return boxExtent - pictureExtent;
    if (position > 0) return 0;
    return position;
}

// A picture control's extent at zoom z (percent) for a natural extent. The product fits in 64 bits
// even for the largest pictures at 1000 %.
constexpr int zoomedExtent(int zoom, int naturalExtent) {
    return static_cast<int>(static_cast<long long>(zoom) * naturalExtent / 100);
}

// Keeps a picture's centre where it was when its extent changes.
constexpr int keepCentre(int position, int oldExtent, int newExtent) {
    return position - (newExtent - oldExtent) / 2;
}

// One Timer3 tick while a zoom button is held: r is ZoomRepeat (1 on the first tick). Not clamped:
// the zoom slider clamps to its range.
constexpr int zoomRepeatStep(int zoom, int repeat, int direction) {
    if (direction == kZoomOut) return zoom - repeat / 5 - zoom / 35;
    if (direction == kZoomIn) return zoom + repeat / 4 + zoom / 30;
    return zoom;
}

// The drop shadow's depth below and beside a picture of the given height.
constexpr int shadowDepth(int pictureHeight) {
    return pictureHeight > 200 ? 7 : pictureHeight / 35;
}

struct ViewRect {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const ViewRect&) const = default;
};

// Where the full-screen preview shows a picture control of w x h on a desktop of desktopWidth x
// desktopHeight in a window of windowWidth x windowHeight. Proportions are taken as whole
// percentages, as the preview always has; a picture within 0.2 of the screen's proportions fills the
// window. Never smaller than 1 x 1.
ViewRect fullScreenPlacement(int desktopWidth, int desktopHeight, int w, int h, int windowWidth,
                             int windowHeight);

}  // namespace gr
