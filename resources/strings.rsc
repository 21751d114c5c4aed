# The string table: <id> <text>.
[strings]
20129 " while "
7455 Model
7500 Warning: The types of the attached bonds do not match atom type definition of
7507 Warning: Too many bonds are attached to
9011 Record
8003 the specified text does not describe a molecular formula

# Filter framework and native model file.
7140 "the file \""
7141 "\" was saved in a format unrecognized by this version of %APP% or is not in the expected format"
7310 "the Cartesian coordinates of an atom are out of range"
7360 "the "
7361 " of "
7365 " cannot be read"
7320 " because "
7362 " ("
7367 "Line Number "
7363 "; "
7239 "\""
7241 "\""
7364 ")"
7368 "An error occurred reading characters "
7369 " through "
7370 " in"
7240 " \""
7495 "this model has no atoms"
7492 "the alpha angle for the Crystal Cell must be greater than 0° and less than 180°"
7493 "the beta angle for the Crystal Cell must be greater than 0° and less than 180°"
7494 "the gamma angle for the Crystal Cell must be greater than 0° and less than 180°"
7508 "no element in an Elements table has the symbol"
7526 "there is no information about atom type "
7527 " in the file interpreter \""
7528 "\". Use the Table Editor to examine the atom types available in file interpreters"
7395 "Vrt Items"
7620 "this model can not be saved in this format because the model has duplicate serial numbers"
7610 "Missing Record "
7611 " in Cambridge Crystal File."
8001 "this version of %APP% does not recognize the format of the item on the Clipboard"
7315 "Warning: Frames ignored because they were saved using a differently configured monitor."
7341 "Warning: Frames ignored because this file was saved using an old version of %APP%."
