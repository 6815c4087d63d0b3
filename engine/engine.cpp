// The conversion engine.
