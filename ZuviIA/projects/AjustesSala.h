#pragma once

class Ajustes;

// The room's settings, each under one name with its default, so that a
// file that only reads one needs none of the room.
namespace AjustesSala {

// "escuchaSiempre": listen in the background while the application is
// open. True when absent, else the stored value read as a Bool.
bool escuchaSiempre(const Ajustes& ajustes);
void setEscuchaSiempre(Ajustes& ajustes, bool valor);
// "ignorarMusica": over background music only the nearby voice or the
// name is heard. True unless a stored Bool says otherwise.
bool ignorarMusica(const Ajustes& ajustes);
void setIgnorarMusica(Ajustes& ajustes, bool valor);
// "modoGrupo": the room answers only when named or given an instruction.
// False unless a stored Bool says otherwise.
bool modoGrupo(const Ajustes& ajustes);
void setModoGrupo(Ajustes& ajustes, bool valor);

}
