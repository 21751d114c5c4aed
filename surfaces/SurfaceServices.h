// What the surfaces module installs at start-up: the maker of every model's solvent-accessible and Connolly
// surfaces, and of every calculation result's density, orbital, potential and spin surfaces, and the
// drawing's colouring of atoms by the model's atom-property ramp.
#pragma once

class ModelSurfaces;
class ViewableModel;

void InstallSurfaceServices();
// The model's own pair, or null while the module's maker is not installed.
ModelSurfaces* GetModelSurfaces(ViewableModel& model);
