#include "plataforma/ArchivoMapeado.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>

namespace {

// The lease's break notice goes as SIGURG, which a process ignores unless it
// asks for it: the breaker simply waits for us, no handler needed.
bool arrendar(int fd) { return fd >= 0 && fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0; }

void soltar(int fd) { fcntl(fd, F_SETLEASE, F_UNLCK); }

}

ArchivoMapeado::ArchivoMapeado(QFile& archivo) : archivo_(archivo)
{
    const qint64 tamano = archivo.size();
    if (tamano > 0 && (arrendado_ = arrendar(archivo.handle())))
        mapa_ = archivo.map(0, tamano);
    if (mapa_) {
        datos_ = QByteArray::fromRawData(reinterpret_cast<const char*>(mapa_), qsizetype(tamano));
        return;
    }
    if (arrendado_) {
        soltar(archivo.handle());
        arrendado_ = false;
    }
    datos_ = archivo.readAll();
}

ArchivoMapeado::~ArchivoMapeado()
{
    datos_.clear();
    if (mapa_)
        archivo_.unmap(mapa_);
    if (arrendado_)
        soltar(archivo_.handle());
}
