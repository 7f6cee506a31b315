#include "plataforma/DispositivosSistema.h"

namespace {

bool contiene(const QString& texto, const char* trozo)
{
    return texto.contains(QLatin1String(trozo), Qt::CaseInsensitive);
}

} // namespace

uint32_t DispositivosSistema::transporte(const Propiedades& p)
{
    // Order matters: an AirPlay or combined output has no card either, and
    // an HDMI output sits on the PCI bus like the built-in card.
    if (contiene(p.driver, "raop") || p.nombre.startsWith(QLatin1String("raop")))
        return codigoCuatro("airp");
    if (contiene(p.driver, "combine"))
        return codigoCuatro("grup");
    if (p.bus == QLatin1String("bluetooth") || contiene(p.api, "bluez") || contiene(p.driver, "bluez")
        || !p.bluetooth.isEmpty())
        return codigoCuatro("blue");
    // PipeWire names every driver "PipeWire", so the module says nothing
    // there: what tells a speaker from a loopback is the card behind it.
    if (p.tarjeta.isEmpty() || p.clase == QLatin1String("monitor") || p.clase == QLatin1String("filter")
        || p.clase == QLatin1String("abstract"))
        return codigoCuatro("virt");
    if (p.bus == QLatin1String("usb"))
        return codigoCuatro("usb ");
    if (contiene(p.nombre, "hdmi") || p.formaFisica == QLatin1String("tv"))
        return codigoCuatro("hdmi");
    if (contiene(p.nombre, "displayport"))
        return codigoCuatro("dprt");
    if (p.formaFisica == QLatin1String("internal") || p.bus == QLatin1String("pci")
        || p.bus == QLatin1String("platform") || p.bus == QLatin1String("isa"))
        return codigoCuatro("bltn");
    return 0;
}

DispositivosSistema::Propiedades DispositivosSistema::propiedades(const QString& nombre, const QString& driver,
                                                                  const std::function<QString(const char*)>& valor)
{
    const auto primero = [&](std::initializer_list<const char*> claves) {
        for (const char* c : claves) {
            const QString v = valor(c);
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    Propiedades p;
    p.nombre = nombre;
    p.driver = driver;
    p.bus = valor("device.bus");
    p.formaFisica = valor("device.form_factor");
    p.api = valor("device.api");
    p.clase = valor("device.class");
    p.tarjeta = primero({"alsa.card", "api.alsa.card", "api.alsa.path"});
    p.bluetooth = primero({"api.bluez5.address", "bluez.path", "bluez.address"});
    return p;
}
