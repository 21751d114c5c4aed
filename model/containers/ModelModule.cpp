// The molecular model library: atoms, bonds, groups and the model container chain.
