/*
 * Asks the session bus which file chooser the desktop portal offers and, if there is one, selects
 * Qt's portal theme through the environment. The bus connection and its error are released by
 * small owners on every way out.
 */
#include "app/Shell/PortalFileChooser.h"

#include <QByteArray>
#include <QtGlobal>

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>

namespace tonaro {

namespace {

struct BusRelease {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusRelease>;

struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&error); }
};

} // namespace

unsigned PortalFileChooser::version(std::chrono::milliseconds timeout) {
    // The user's session bus only: sd-bus never starts a bus of its own (no autolaunch).
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) < 0)
        return 0;
    const Bus bus(opened);
    // sd-bus counts in microseconds, so the default 1000 ms becomes 1000000.
    sd_bus_set_method_call_timeout(bus.get(),
                                   static_cast<uint64_t>(std::chrono::microseconds(timeout).count()));
    BusError error;
    uint32_t version = 0;
    // The type code 'u' makes sd-bus write 32 unsigned bits, so the variable must stay a uint32_t.
    if (sd_bus_get_property_trivial(bus.get(), "org.freedesktop.portal.Desktop",
                                    "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                    "version", &error.error, 'u', &version) < 0)
        return 0;
    return version;
}

bool PortalFileChooser::preferPortalTheme() {
    // The variable is tested first, so a theme the user chose also spares the start the wait for
    // the bus.
    if (!qEnvironmentVariableIsEmpty(themeVariable) || version() == 0)
        return false;
    return qputenv(themeVariable, QByteArray(portalTheme));
}

} // namespace tonaro
