// The structure-text importer of the filters that hand their whole text to the chemistry core: molfiles,
// SD files, SMILES, CML and InChI text, chosen by MIME type or, without one, recognised from the text.
#pragma once

#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

class ConnectionTable;

// Reads the text with the format's reader and moves the result into the model. A reader's failure is a
// stored error with code 6537 and the reader's message (with its line); a read whose result cannot yet be
// moved into the model is a stored "not implemented" error that names the missing step.
ErrCode ImportStructureText(ConnectionTable& model, std::string_view text, std::u16string_view mime, bool redraw,
                            bool& atomsAdded);

// The format the importer reads for a MIME type, or recognises in the text when the type is empty; empty
// when none fits.
std::string StructureTextFormat(std::string_view text, std::u16string_view mime);
