#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

namespace Velmorand {

// One running copy of the app per login: the first owns the session-bus name and answers
// org.freedesktop.Application at its path; a later one hands its URLs, or a plain activation,
// to the first and ends before it builds anything. The simulated demo has a name of its own,
// so it runs beside the app and later demos reach it, not the app.
class DBusSingleInstance final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    struct Address {
        QString service;
        QString path;
    };
    static inline const Address app{QStringLiteral("com.velmorand.mac"), QStringLiteral("/com/velmorand/mac")};
    static inline const Address simulated{QStringLiteral("com.velmorand.mac.Simulated"),
                                          QStringLiteral("/com/velmorand/mac/Simulated")};
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");

    // What lets the window a request shows take the focus: the platform data's
    // "activation-token" (Wayland) and "desktop-startup-id" (X11).
    struct Activation {
        std::string activationToken;
        std::string startupId;
        bool operator==(const Activation&) const = default;
        // What the launcher handed this process (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID).
        static Activation fromEnvironment();
    };

    enum class Claim {
        first,    // the name is ours: run, and answer later copies
        another,  // another copy owns it: forward, then end
        failed,   // no usable session bus: run without the check (the reason in `failure()`)
    };

    // How a hand-over went.
    enum class Outcome {
        answered,  // the running copy took the request
        nobody,    // no copy owns the name
        failed,    // an error, or no answer in time (a frozen copy, or another program on the name)
    };

    explicit DBusSingleInstance(QDBusConnection bus, Address address = app);
    ~DBusSingleInstance() override;
    DBusSingleInstance(const DBusSingleInstance&) = delete;
    DBusSingleInstance& operator=(const DBusSingleInstance&) = delete;

    // Asks for the name, never queued behind its owner, and waits for the bus's answer.
    Claim claim();
    const std::string& failure() const { return failure_; }
    // Hands the URLs to the running copy's Open, or without URLs calls its Activate; `done`
    // runs with how that went.
    void forward(const std::vector<std::string>& urls, const Activation& activation, std::function<void(Outcome)> done);

    // What the first copy does for the later ones.
    std::function<void(const Activation& activation)> onActivate;
    std::function<void(const std::vector<std::string>& urls, const Activation& activation)> onOpen;

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    // The app offers no actions.
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);

private:
    QDBusConnection bus_;
    Address address_;
    std::string failure_;
    bool owner_ = false;
};

}  // namespace Velmorand
