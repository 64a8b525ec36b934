// SPDX-License-Identifier: MIT
#include "AccessibilityStatus.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLatin1String>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Qt's AT-SPI bridge and the way to its status reader: Qt offers no public call that makes the
// bridge read the status again. The structures are those of the Qt the program is built with.
#include <QtCore/private/qobject_p_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// The accessibility service's name and the object that carries its status.
const QString kService = QStringLiteral("org.a11y.Bus");
const QString kStatusPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");

// The platform's accessibility where it is Qt's AT-SPI bridge (X11, Wayland), else null.
QSpiAccessibleBridge *Bridge()
{
    const QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *accessibility =
        integration != nullptr ? integration->accessibility() : nullptr;
    return qobject_cast<QSpiAccessibleBridge *>(dynamic_cast<QObject *>(accessibility));
}

// The bridge's status reader: the object whose enabledChanged signal the bridge listens to,
// found among the senders connected to the bridge (the way debugging tools such as GammaRay
// look at connections).
QObject *StatusReader(QSpiAccessibleBridge *bridge)
{
    const QObjectPrivate::ConnectionData *connections =
        QObjectPrivate::get(bridge)->connections.loadAcquire();
    if (connections == nullptr) {
        return nullptr;
    }
    for (const QObjectPrivate::Connection *connection = connections->senders; connection != nullptr;
         connection = connection->next) {
        QObject *sender = connection->sender;
        if (sender != nullptr && sender->inherits("DBusConnection") &&
            sender->metaObject()->indexOfSlot("serviceRegistered()") >= 0) {
            return sender;
        }
    }
    return nullptr;
}

// Whether the service itself says an assistive tool is on.
bool StatusIsOn()
{
    for (const char *property : {"ScreenReaderEnabled", "IsEnabled"}) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kStatusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << kStatusInterface << QString::fromLatin1(property);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool()) {
            return true;
        }
    }
    return false;
}

// Qt's AT-SPI bridge (qtbase's src/gui/accessible/linux/dbusconnection.cpp, serviceRegistered)
// reads the accessibility status (org.a11y.Status on the session bus) once,
// when the bus's accessibility service is first seen, and registers the program on the
// accessibility bus only if an assistive tool is on then; a screen reader started later never
// hears of the program. This watches the status's changes instead and, when an assistive tool
// turns on while the bridge is still idle, turns the bridge on as it would have been at the
// start: directly where it has already connected to the accessibility bus (on X11 it takes the
// bus's address from the display), else by having it read the status again, which connects it.
//
// Until then it costs one match rule on the session bus, sent without waiting, and nothing more:
// no call, no polling. The change signal is taken from any sender, but the status is read back
// from the service itself before anything is turned on, so a forged one turns nothing on.
class TStatusFollower : public QObject {
    Q_OBJECT

public:
    explicit TStatusFollower(QObject *owner) : QObject(owner) {}

    bool Start()
    {
        // QDBusConnection::connect names its slot by its signature only: it has no overload
        // that takes a member function.
        return QDBusConnection::sessionBus().connect(
            QString(), kStatusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this,
            SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    }

private Q_SLOTS:
    void PropertiesChanged(const QString &interfaceName, const QVariantMap &changed,
                           const QStringList & /*invalidated*/)
    {
        if (interfaceName != kStatusInterface || QAccessible::isActive()) {
            return;
        }
        if (!changed.value(QStringLiteral("IsEnabled")).toBool() &&
            !changed.value(QStringLiteral("ScreenReaderEnabled")).toBool()) {
            return;
        }
        QSpiAccessibleBridge *bridge = Bridge();
        if (bridge == nullptr) {
            return;
        }
        if (bridge->dBusConnection().isConnected()) {
            if (StatusIsOn()) {
                bridge->enabledChanged(true);
            }
        } else if (QObject *reader = StatusReader(bridge)) {
            // It reads the status from the service itself.
            QMetaObject::invokeMethod(reader, "serviceRegistered", Qt::DirectConnection);
        }
    }
};

} // namespace

void AccessibilityStatus::Follow(QObject *owner)
{
    // Once the bridge is on it stays on; without a session bus there is no status to follow.
    if (QAccessible::isActive() || !QDBusConnection::sessionBus().isConnected()) {
        return;
    }
    auto *follower = new TStatusFollower(owner);
    if (!follower->Start()) {
        delete follower;
    }
}

#include "AccessibilityStatus_linux.moc"
