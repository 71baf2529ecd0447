# DOS target: see the DOS backend.
