// The chemistry core: objects, sets, molecules and reactions (base), perception, stereo and formulas.
