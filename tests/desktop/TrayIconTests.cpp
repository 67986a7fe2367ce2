#include "Velmorand/shell/qt/TrayIcon.hpp"
#include "common/MissingFake.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <map>

#include "desktop/DesktopSession.hpp"
#include "desktop/FakeStatusNotifierWatcher.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::MenuBarGlyph;

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// What a tray host reads of an item.
struct ItemView {
    QString tooltip;
    QByteArray pixels;  // every pixmap's bytes, one after another
};

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = DesktopSession::current().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    }

    PrivateBus& bus() { return DesktopSession::current().bus; }

    std::unique_ptr<TrayIcon> makeTray() {
        return std::make_unique<TrayIcon>(
            TrayIcon::Sources{.image = image, .label = label, .shown = shown},
            TrayIcon::Actions{.showSettingsWindow = [this] { ++settingsShown; }, .quit = [this] { ++quits; }});
    }

    // The item is served by this very thread, so a call to it waits in Qt's loop, never blocked.
    QDBusMessage callItem(const QString& service, const QString& path, const QString& interface, const QString& method,
                          const QList<QVariant>& arguments) {
        auto message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall call = bus().control().asyncCall(message);
        runQtUntil([&] { return call.isFinished(); });
        const auto reply = call.reply();
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }

    QVariant itemProperty(const QString& service, const QString& interface, const QString& path, const QString& name) {
        const auto reply = callItem(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
        if (reply.arguments().size() != 1) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    static QByteArray readPixmaps(const QDBusArgument& argument) {
        QByteArray all;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0, height = 0;
            QByteArray bytes;
            argument.beginStructure();
            argument >> width >> height >> bytes;
            argument.endStructure();
            all += bytes;
        }
        argument.endArray();
        return all;
    }

    ItemView view(const QString& service) {
        ItemView view;
        view.pixels = readPixmaps(
            itemProperty(service, itemInterface, itemPath, QStringLiteral("IconPixmap")).value<QDBusArgument>());
        const auto tip =
            itemProperty(service, itemInterface, itemPath, QStringLiteral("ToolTip")).value<QDBusArgument>();
        QString iconName, subtitle;
        tip.beginStructure();
        tip >> iconName;
        readPixmaps(tip);
        tip >> view.tooltip >> subtitle;
        tip.endStructure();
        return view;
    }

    // The item's menu entries by label, with their ids.
    std::map<QString, int> menuEntries(const QString& service) {
        const auto menuPath =
            itemProperty(service, itemInterface, itemPath, QStringLiteral("Menu")).value<QDBusObjectPath>();
        const auto reply = callItem(service, menuPath.path(), QStringLiteral("com.canonical.dbusmenu"),
                                    QStringLiteral("GetLayout"), {0, -1, QStringList()});
        std::map<QString, int> entries;
        if (reply.arguments().size() != 2) return entries;
        collect(reply.arguments().at(1).value<QDBusArgument>(), entries);
        return entries;
    }

    static void collect(const QDBusArgument& layout, std::map<QString, int>& entries) {
        int id = 0;
        QVariantMap properties;
        QVariantList children;
        layout.beginStructure();
        layout >> id >> properties >> children;
        layout.endStructure();
        if (properties.contains(QStringLiteral("label"))) entries[properties[QStringLiteral("label")].toString()] = id;
        for (const auto& child : children) collect(child.value<QDBusArgument>(), entries);
    }

    bool itemOnBus(const QString& service) { return bus().control().interface()->isServiceRegistered(service).value(); }

    VelmorandCore::Observable<MenuBarImage> image{MenuBarImage(MenuBarGlyph::noPhone)};
    VelmorandCore::Observable<std::string> label{"Velmorand: not connected"};
    VelmorandCore::Observable<bool> shown{true};
    int settingsShown = 0;
    int quits = 0;
};

TEST_F(TrayIconTest, ShowsTheModelAsAnItemOfTheTrayHost) {
    FakeStatusNotifierWatcher watcher(bus());
    if (auto reason = bus().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    const auto tray = makeTray();
    EXPECT_TRUE(tray->hasTray());
    ASSERT_TRUE(runQtUntil([&] { return !watcher.registeredItems().empty(); }));
    const auto service = watcher.registeredItems().front();
    ASSERT_TRUE(itemOnBus(service));

    auto before = view(service);
    EXPECT_EQ(before.tooltip, QStringLiteral("Velmorand: not connected"));
    EXPECT_FALSE(before.pixels.isEmpty());

    label.set("Velmorand: armed");
    image.set(MenuBarImage(MenuBarGlyph::armed));
    EXPECT_TRUE(runQtUntil([&] { return view(service).tooltip == QStringLiteral("Velmorand: armed"); }));
    const auto armed = view(service).pixels;
    EXPECT_NE(armed, before.pixels);
    // A frame of the fade is neither glyph.
    image.set(MenuBarImage::fading(MenuBarImage(MenuBarGlyph::armed), MenuBarGlyph::locked, 0.5));
    ASSERT_TRUE(runQtUntil([&] { return view(service).pixels != armed; }));
    const auto frame = view(service).pixels;
    image.set(MenuBarImage(MenuBarGlyph::locked));
    EXPECT_TRUE(runQtUntil([&] { return view(service).pixels != frame; }));
    EXPECT_NE(view(service).pixels, armed);

    auto applyLabel = tray->labelTarget();
    applyLabel("Velmorand: paused");
    EXPECT_TRUE(runQtUntil([&] { return view(service).tooltip == QStringLiteral("Velmorand: paused"); }));
}

TEST_F(TrayIconTest, ClickAndMenuReachTheApp) {
    FakeStatusNotifierWatcher watcher(bus());
    if (auto reason = bus().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    const auto tray = makeTray();
    ASSERT_TRUE(runQtUntil([&] { return !watcher.registeredItems().empty(); }));
    const auto service = watcher.registeredItems().front();

    callItem(service, itemPath, itemInterface, QStringLiteral("Activate"), {10, 10});
    EXPECT_TRUE(runQtUntil([&] { return settingsShown == 1; }));

    const auto entries = menuEntries(service);
    ASSERT_TRUE(entries.contains(QStringLiteral("Open Velmorand")) &&
                entries.contains(QStringLiteral("Quit Velmorand")))
        << entries.size() << " entries";
    const auto click = [&](const QString& entry) {
        const auto menuPath =
            itemProperty(service, itemInterface, itemPath, QStringLiteral("Menu")).value<QDBusObjectPath>();
        callItem(service, menuPath.path(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                 {entries.at(entry), QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    };
    click(QStringLiteral("Open Velmorand"));
    EXPECT_TRUE(runQtUntil([&] { return settingsShown == 2; }));
    EXPECT_EQ(quits, 0);
    click(QStringLiteral("Quit Velmorand"));
    EXPECT_TRUE(runQtUntil([&] { return quits == 1; }));
    EXPECT_EQ(settingsShown, 2);
}

TEST_F(TrayIconTest, TheSettingHidesAndShowsTheItem) {
    FakeStatusNotifierWatcher watcher(bus());
    if (auto reason = bus().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    shown.set(false);
    const auto tray = makeTray();
    runQtFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(watcher.registeredItems().empty());

    shown.set(true);
    ASSERT_TRUE(runQtUntil([&] { return watcher.registeredItems().size() == 1; }));
    const auto service = watcher.registeredItems().front();
    EXPECT_TRUE(runQtUntil([&] { return itemOnBus(service); }));

    shown.set(false);
    EXPECT_TRUE(runQtUntil([&] { return !itemOnBus(service); }));
    shown.set(true);
    EXPECT_TRUE(runQtUntil([&] { return watcher.registeredItems().size() == 2; }));
}

TEST_F(TrayIconTest, WithoutAWatcherThereIsNoTray) {
    const auto tray = makeTray();
    EXPECT_FALSE(tray->hasTray());
}

}  // namespace

}  // namespace Velmorand::test
