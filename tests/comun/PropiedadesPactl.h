#pragma once

#include "plataforma/DispositivosSistema.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>

// Devices as `pactl list sinks` (or `sources`) prints them, on PulseAudio
// 16 and on PipeWire 0.3.65 with pipewire-pulse, cut to the lines that
// name them. The sound layer reads the same properties over libpulse.
namespace PropiedadesPactl {

struct Bloque {
    QString nombre;
    QString driver;
    QHash<QString, QString> lista;
};

// One block of pactl's output: "Name:", "Driver:" and the `clave = "valor"`
// lines of its properties.
inline Bloque leer(const QString& texto)
{
    Bloque b;
    static const QRegularExpression propiedad(QStringLiteral("^\\s*([\\w.-]+) = \"(.*)\"$"));
    for (const QString& linea : texto.split(QLatin1Char('\n'))) {
        const QString l = linea.trimmed();
        if (l.startsWith(QLatin1String("Name: ")))
            b.nombre = l.mid(6);
        else if (l.startsWith(QLatin1String("Driver: ")))
            b.driver = l.mid(8);
        else if (const auto m = propiedad.match(l); m.hasMatch())
            b.lista.insert(m.captured(1), m.captured(2));
    }
    return b;
}

inline DispositivosSistema::Propiedades propiedades(const QString& texto)
{
    const Bloque b = leer(texto);
    return DispositivosSistema::propiedades(
        b.nombre, b.driver, [&](const char* clave) { return b.lista.value(QString::fromLatin1(clave)); });
}

// PulseAudio 16.
inline const char* const paAnalogica = R"pactl(
    Name: alsa_output.pci-0000_00_1f.3.analog-stereo
    Driver: module-alsa-card.c
        alsa.resolution_bits = "16"
        device.api = "alsa"
        device.class = "sound"
        alsa.class = "generic"
        alsa.subclass = "generic-mix"
        alsa.name = "ALC257 Analog"
        alsa.id = "ALC257 Analog"
        alsa.subdevice = "0"
        alsa.device = "0"
        alsa.card = "0"
        alsa.card_name = "HDA Intel PCH"
        alsa.driver_name = "snd_hda_intel"
        device.bus_path = "pci-0000:00:1f.3"
        sysfs.path = "/devices/pci0000:00/0000:00:1f.3/sound/card0"
        device.bus = "pci"
        device.vendor.id = "8086"
        device.vendor.name = "Intel Corporation"
        device.form_factor = "internal"
        device.string = "front:0"
        device.profile.name = "analog-stereo"
        device.description = "Audio interno Estéreo analógico"
        device.icon_name = "audio-card-pci")pactl";
inline const char* const paHdmi = R"pactl(
    Name: alsa_output.pci-0000_00_1f.3.hdmi-stereo
    Driver: module-alsa-card.c
        device.api = "alsa"
        device.class = "sound"
        alsa.card = "0"
        alsa.card_name = "HDA Intel PCH"
        alsa.device = "3"
        device.bus = "pci"
        device.string = "hdmi:0"
        device.profile.name = "hdmi-stereo"
        device.description = "Audio interno Digital Stereo (HDMI)")pactl";
inline const char* const paUsb = R"pactl(
    Name: alsa_output.usb-Logitech_USB_Headset-00.analog-stereo
    Driver: module-alsa-card.c
        device.api = "alsa"
        device.class = "sound"
        alsa.card = "1"
        alsa.card_name = "Logitech USB Headset"
        alsa.driver_name = "snd_usb_audio"
        device.bus_path = "pci-0000:00:14.0-usb-0:2:1.0"
        device.bus = "usb"
        device.vendor.id = "046d"
        device.product.id = "0a44"
        device.serial = "Logitech_Logitech_USB_Headset"
        device.form_factor = "headset"
        device.string = "front:1"
        device.description = "Logitech USB Headset Estéreo analógico")pactl";
inline const char* const paBluetooth = R"pactl(
    Name: bluez_sink.00_1B_66_A1_B2_C3.a2dp_sink
    Driver: module-bluez5-device.c
        bluetooth.protocol = "a2dp_sink"
        device.description = "Auriculares Bluetooth"
        device.string = "00:1B:66:A1:B2:C3"
        device.api = "bluez"
        device.class = "sound"
        device.bus = "bluetooth"
        device.form_factor = "headphone"
        bluez.path = "/org/bluez/hci0/dev_00_1B_66_A1_B2_C3"
        bluez.class = "0x240418"
        bluez.alias = "Auriculares Bluetooth")pactl";
inline const char* const paNula = R"pactl(
    Name: zuvi_altavoz
    Driver: module-null-sink.c
        device.description = "Altavoz de prueba"
        device.class = "abstract"
        device.icon_name = "audio-card")pactl";
inline const char* const paTuberia = R"pactl(
    Name: zuvi_microfono
    Driver: module-pipe-source.c
        device.string = "/run/user/1000/pulse/microfono.pipe"
        device.description = "Micrófono de prueba"
        device.icon_name = "audio-input-microphone")pactl";
inline const char* const paEco = R"pactl(
    Name: eco_sink
    Driver: module-echo-cancel.c
        device.master_device = "alsa_output.pci-0000_00_1f.3.analog-stereo"
        device.class = "filter"
        device.intended_roles = "phone"
        device.description = "Audio interno (echo cancelled with Micrófono interno)"
        device.icon_name = "audio-card")pactl";
inline const char* const paRemapeo = R"pactl(
    Name: remapeo
    Driver: module-remap-sink.c
        device.master_device = "alsa_output.pci-0000_00_1f.3.analog-stereo"
        device.class = "filter"
        device.description = "Remapped Audio interno")pactl";
inline const char* const paVirtual = R"pactl(
    Name: virtual_sink
    Driver: module-virtual-sink.c
        device.master_device = "alsa_output.pci-0000_00_1f.3.analog-stereo"
        device.class = "filter"
        device.vsink.name = "virtual_sink"
        device.description = "Virtual Sink virtual_sink on Audio interno")pactl";
inline const char* const paCombinada = R"pactl(
    Name: combinada
    Driver: module-combine-sink.c
        device.class = "filter"
        combine.slaves = "alsa_output.pci-0000_00_1f.3.analog-stereo"
        device.description = "Simultaneous output to Audio interno")pactl";

// PipeWire 0.3.65 through pipewire-pulse: every driver is "PipeWire".
inline const char* const pwAnalogica = R"pactl(
    Name: alsa_output.pci-0000_00_1f.3.analog-stereo
    Driver: PipeWire
        alsa.card = "0"
        alsa.card_name = "HDA Intel PCH"
        alsa.class = "generic"
        alsa.device = "0"
        alsa.driver_name = "snd_hda_intel"
        alsa.id = "ALC257 Analog"
        api.alsa.card.name = "HDA Intel PCH"
        api.alsa.path = "front:0"
        api.alsa.pcm.card = "0"
        api.alsa.pcm.stream = "playback"
        device.api = "alsa"
        device.class = "sound"
        device.profile.name = "analog-stereo"
        factory.name = "api.alsa.pcm.sink"
        media.class = "Audio/Sink"
        device.description = "Audio interno Estéreo analógico"
        node.name = "alsa_output.pci-0000_00_1f.3.analog-stereo"
        object.path = "alsa:pcm:0:front:0:playback"
        device.bus_path = "pci-0000:00:1f.3"
        device.bus = "pci"
        device.form_factor = "internal"
        device.vendor.name = "Intel Corporation")pactl";
inline const char* const pwHdmi = R"pactl(
    Name: alsa_output.pci-0000_00_1f.3.hdmi-stereo
    Driver: PipeWire
        alsa.card = "0"
        api.alsa.path = "hdmi:0"
        api.alsa.pcm.card = "0"
        device.api = "alsa"
        device.class = "sound"
        device.profile.name = "hdmi-stereo"
        factory.name = "api.alsa.pcm.sink"
        media.class = "Audio/Sink"
        device.description = "Audio interno Digital Stereo (HDMI)"
        node.name = "alsa_output.pci-0000_00_1f.3.hdmi-stereo"
        device.bus = "pci")pactl";
inline const char* const pwUsb = R"pactl(
    Name: alsa_output.usb-Logitech_USB_Headset-00.analog-stereo
    Driver: PipeWire
        alsa.card = "1"
        alsa.driver_name = "snd_usb_audio"
        api.alsa.path = "front:1"
        api.alsa.pcm.card = "1"
        device.api = "alsa"
        device.class = "sound"
        factory.name = "api.alsa.pcm.sink"
        media.class = "Audio/Sink"
        device.description = "Logitech USB Headset Estéreo analógico"
        node.name = "alsa_output.usb-Logitech_USB_Headset-00.analog-stereo"
        device.bus = "usb"
        device.form_factor = "headset"
        device.vendor.id = "0x046d")pactl";
inline const char* const pwBluetooth = R"pactl(
    Name: bluez_output.00_1B_66_A1_B2_C3.1
    Driver: PipeWire
        api.bluez5.address = "00:1B:66:A1:B2:C3"
        api.bluez5.codec = "sbc"
        api.bluez5.profile = "a2dp-sink"
        device.api = "bluez5"
        device.bus = "bluetooth"
        device.form_factor = "headphone"
        device.description = "Auriculares Bluetooth"
        factory.name = "api.bluez5.a2dp.sink"
        media.class = "Audio/Sink"
        node.name = "bluez_output.00_1B_66_A1_B2_C3.1")pactl";
inline const char* const pwNula = R"pactl(
    Name: zuvi_altavoz
    Driver: PipeWire
        node.name = "zuvi_altavoz"
        device.description = "Altavoz de prueba"
        media.class = "Audio/Sink"
        factory.name = "support.null-audio-sink"
        node.driver = "true"
        factory.mode = "merge"
        audio.adapt.follower = "")pactl";
inline const char* const pwTuberia = R"pactl(
    Name: zuvi_microfono
    Driver: PipeWire
        node.name = "zuvi_microfono"
        device.description = "Micrófono de prueba"
        audio.format = "F32LE"
        audio.rate = "48000"
        node.virtual = "true"
        media.class = "Audio/Source"
        device.string = "/run/user/1000/pulse/microfono.pipe"
        media.name = "pipe"
        factory.mode = "split")pactl";
inline const char* const pwBucle = R"pactl(
    Name: mic_virtual_entrada
    Driver: PipeWire
        media.class = "Audio/Sink"
        node.name = "mic_virtual_entrada"
        device.description = "Entrada del micrófono virtual"
        node.group = "pw-loopback-4900"
        node.link-group = "loopback-4900-18"
        node.virtual = "true"
        media.name = "Entrada del micrófono virtual input"
        node.autoconnect = "true"
        factory.mode = "merge")pactl";
inline const char* const pwEco = R"pactl(
    Name: eco_sink
    Driver: PipeWire
        node.name = "eco_sink"
        device.description = "Echo-Cancel Sink"
        media.class = "Audio/Sink"
        node.group = "echo-cancel-3830-13"
        node.link-group = "echo-cancel-3830-13"
        node.virtual = "true"
        media.name = "Echo-Cancel Sink"
        factory.mode = "merge")pactl";
inline const char* const pwFiltro = R"pactl(
    Name: ecualizador_entrada
    Driver: PipeWire
        node.name = "ecualizador_entrada"
        media.class = "Audio/Sink"
        device.description = "Ecualizador"
        node.group = "filter-chain-7893-7"
        node.link-group = "filter-chain-7893-7"
        node.virtual = "true"
        media.name = "Ecualizador"
        factory.mode = "merge")pactl";
inline const char* const pwRemapeo = R"pactl(
    Name: remapeo
    Driver: PipeWire
        node.name = "remapeo"
        media.class = "Audio/Sink"
        device.class = "filter"
        node.group = "remap-sink-536870917"
        device.description = "Remapped Audio interno"
        node.virtual = "true"
        factory.mode = "merge")pactl";

} // namespace PropiedadesPactl
