# Emulator runner.
