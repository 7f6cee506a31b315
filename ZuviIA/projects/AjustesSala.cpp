#include "projects/AjustesSala.h"

#include "plataforma/Ajustes.h"

namespace AjustesSala {

namespace {

const QString claveEscuchaSiempre = QStringLiteral("escuchaSiempre");
const QString claveIgnorarMusica = QStringLiteral("ignorarMusica");
const QString claveModoGrupo = QStringLiteral("modoGrupo");

}

bool escuchaSiempre(const Ajustes& ajustes)
{
    if (!ajustes.contiene(claveEscuchaSiempre))
        return true;
    return ajustes.valor(claveEscuchaSiempre).toBool();
}

void setEscuchaSiempre(Ajustes& ajustes, bool valor) { ajustes.escribir(claveEscuchaSiempre, valor); }

bool ignorarMusica(const Ajustes& ajustes) { return ajustes.booleano(claveIgnorarMusica, true); }

void setIgnorarMusica(Ajustes& ajustes, bool valor) { ajustes.escribir(claveIgnorarMusica, valor); }

bool modoGrupo(const Ajustes& ajustes) { return ajustes.booleano(claveModoGrupo, false); }

void setModoGrupo(Ajustes& ajustes, bool valor) { ajustes.escribir(claveModoGrupo, valor); }

}
