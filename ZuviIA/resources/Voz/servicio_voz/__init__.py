"""El servicio de voz local de Zuvi IA, en partes; servidor_voz.py lo arranca."""
