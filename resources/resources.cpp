// The built-in resources of the program.
