/*
 * Turns a row of settings into a complete style environment, and prints such a row for test
 * messages. The environment starts from the style's defaults, over which the values present in the
 * row are laid.
 */
#include "support/style_settings.h"

namespace gr::test {

namespace {
template <typename T>
void put(std::ostream& out, const char* name, const std::optional<T>& value) {
    // Tests for presence, not for the value, so a field set to 0 or false is still printed.
    if (value) out << " " << name << " " << *value;
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const StyleSetting& s) {
    out << "style " << s.style;
    put(out, "TrackBar1", s.trackBar1);
    put(out, "TrackBar2", s.trackBar2);
    put(out, "TrackBar5", s.trackBar5);
    put(out, "TrackBar3", s.trackBar3);
    put(out, "soften", s.softenEdges);
    put(out, "texture", s.addTexture);
    put(out, "strength", s.textureStrength);
    // One given side is enough to print both, so "200x0" means that the height is the photo's.
    if (s.resultWidth > 0 || s.resultHeight > 0) out << " result " << s.resultWidth << "x" << s.resultHeight;
    return out;
}

StyleEnvironment styleEnvironment(const StyleSetting& setting, const StylePictures& pictures, int photoWidth,
                                  int photoHeight) {
    StyleEnvironment env;
    TDrawingParameters& p = env.parameters;
    // The defaults must come first: each value_or below falls back on the field as it stands here.
    p = defaultParameters(setting.style);
    p.TrackBar1 = setting.trackBar1.value_or(p.TrackBar1);
    p.TrackBar2 = setting.trackBar2.value_or(p.TrackBar2);
    p.TrackBar5 = setting.trackBar5.value_or(p.TrackBar5);
    p.TrackBar3 = setting.trackBar3.value_or(p.TrackBar3);
    p.SoftenEdges = setting.softenEdges.value_or(p.SoftenEdges);
    p.AddTexture = setting.addTexture.value_or(p.AddTexture);
    p.TextureStrength = setting.textureStrength.value_or(p.TextureStrength);
    env.paperTexture = pictures.paperTexture;
    env.hatchingStrip = pictures.hatchingStrip;
    env.inkTiles = pictures.inkTiles;
    // Width and height fall back separately: 200x0 with a 640x480 photo gives 200x480.
    env.resultWidth = setting.resultWidth > 0 ? setting.resultWidth : photoWidth;
    env.resultHeight = setting.resultHeight > 0 ? setting.resultHeight : photoHeight;
    return env;
}

}  // namespace gr::test
