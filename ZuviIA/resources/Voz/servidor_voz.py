#!/usr/bin/env python3
"""Servicio de voz local de Zuvi IA.

Con la voz natural instalada habla con Qwen3-TTS (el paquete qwen-tts sobre
PyTorch), clonando la voz de referencia, diseña voces nuevas a partir de una
descripción escrita y saca las huellas de voz con un modelo de hablantes de
sherpa-onnx. Sin ella habla con espeak-ng y las huellas son estadísticas de
MFCC. El audio sale a 24 kHz, float32, frase a frase.

Escucha solo en 127.0.0.1; anuncia "PUERTO=<n>", luego carga los modelos en
un hilo propio y anuncia "MOTOR=qwen3-tts" o "MOTOR=espeak-ng" y "LISTO".
Termina cuando su entrada estándar llega al final (la aplicación se fue).
Con --comprobar solo carga la voz natural, dice una frase y termina: 0 si
la voz natural habló.
"""

import os
import sys

# The application's resources may be read-only, and nothing is to be left in
# them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from servicio_voz.principal import main  # noqa: E402

if __name__ == "__main__":
    main()
