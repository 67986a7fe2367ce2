#include "Velmorand/shell/qt/MenuBarArtwork.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "desktop/Screenshot.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::MenuBarGlyph;

// Two panels as trays draw them; hosts do not tint the pixmaps, so each glyph has to stand out
// on both by itself.
const QColor lightPanel(0xf6, 0xf5, 0xf4);
const QColor darkPanel(0x24, 0x24, 0x24);

QImage onPanel(const QImage& glyph, const QColor& panel) {
    QImage image(glyph.size(), QImage::Format_ARGB32);
    image.fill(panel);
    QPainter(&image).drawImage(0, 0, glyph);
    return image;
}

double luminance(QRgb pixel) { return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel); }

// The share of pixels whose brightness stands clearly apart from the panel's.
double standsOut(const QImage& glyph, const QColor& panel) {
    const auto image = onPanel(glyph, panel);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(luminance(image.pixel(x, y)) - luminance(panel.rgb())) > 60) ++count;
        }
    }
    return double(count) / (image.width() * image.height());
}

TEST(MenuBarArtwork, EveryGlyphIsDrawnAndReadsOnLightAndDarkPanels) {
    MenuBarArtwork artwork;
    // A sheet to look at: each glyph at tray size and doubled, on both panels.
    const int cell = 56;
    QImage sheet(cell * int(VelmorandCore::allMenuBarGlyphs.size()), cell * 2, QImage::Format_ARGB32);
    QPainter sheetPainter(&sheet);
    for (std::size_t i = 0; i < VelmorandCore::allMenuBarGlyphs.size(); ++i) {
        const auto glyph = VelmorandCore::allMenuBarGlyphs[i];
        const auto name = QString::fromStdString(VelmorandCore::imageName(glyph));
        SCOPED_TRACE(name.toStdString());
        const auto large = artwork.glyph(glyph, 64);
        ASSERT_EQ(large.size(), QSize(64, 64));
        EXPECT_TRUE(large.save(screenshotFolder() + "/" + name + ".png"));
        EXPECT_FALSE(oneColour(large));
        for (const auto& panel : {lightPanel, darkPanel}) {
            SCOPED_TRACE(panel.name().toStdString());
            EXPECT_GT(standsOut(artwork.glyph(glyph, 22), panel), 0.2);
            const int row = panel == lightPanel ? 0 : 1;
            sheetPainter.fillRect(int(i) * cell, row * cell, cell, cell, panel);
            sheetPainter.drawImage(int(i) * cell + 4, row * cell + 17, artwork.glyph(glyph, 22));
            sheetPainter.drawImage(int(i) * cell + 27, row * cell + 6, artwork.glyph(glyph, 44));
        }
    }
    sheetPainter.end();
    EXPECT_TRUE(sheet.save(screenshotFolder() + "/MenuBar-panels.png"));

    // No two glyphs look alike.
    for (auto a : VelmorandCore::allMenuBarGlyphs) {
        for (auto b : VelmorandCore::allMenuBarGlyphs) {
            if (a == b) continue;
            EXPECT_NE(artwork.glyph(a, 22), artwork.glyph(b, 22));
        }
    }
}

TEST(MenuBarArtwork, AFadeMixesTheImageUnderItWithTheNewGlyph) {
    MenuBarArtwork artwork;
    const auto from = artwork.glyph(MenuBarGlyph::armed, 24);
    const auto to = artwork.glyph(MenuBarGlyph::locked, 24);
    struct Case {
        double mix;
        double fromShare;  // how much of the old glyph shows through
    };
    for (const auto c : {Case{.mix = 0, .fromShare = 1}, Case{.mix = 0.25, .fromShare = 0.75},
                         Case{.mix = 0.5, .fromShare = 0.5}, Case{.mix = 1, .fromShare = 0}}) {
        SCOPED_TRACE(c.mix);
        const auto frame =
            artwork.draw(MenuBarImage::fading(MenuBarImage(MenuBarGlyph::armed), MenuBarGlyph::locked, c.mix), 24);
        ASSERT_EQ(frame.size(), QSize(24, 24));
        // Where only the old glyph has paint, the frame shows it at its share.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                if (qAlpha(to.pixel(x, y)) != 0 || qAlpha(from.pixel(x, y)) != 255) continue;
                EXPECT_NEAR(qAlpha(frame.pixel(x, y)), 255 * c.fromShare, 3) << x << "," << y;
            }
        }
    }
    // A fade from a frame keeps what that frame showed under the new glyph.
    const auto half = MenuBarImage::fading(MenuBarImage(MenuBarGlyph::armed), MenuBarGlyph::locked, 0.5);
    EXPECT_EQ(artwork.draw(MenuBarImage::fading(half, MenuBarGlyph::paused, 0), 24), artwork.draw(half, 24));
}

}  // namespace

}  // namespace Velmorand::test
