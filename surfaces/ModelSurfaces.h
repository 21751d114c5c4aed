// Every model's solvent-accessible and Connolly surfaces, and their chunks in the model's compound: the
// parameter records 'pSAP' and 'pCon' with the settings, and for a visible surface its stored form after the
// atoms ('pSAS', and 'pGeS' with a stream header and a count).
#pragma once

#include "surfaces/ConnollySurface.h"
#include "surfaces/SolventAccessSurface.h"

class ModelSurfaces : public ModelSurfaceSet {
public:
    ModelSurfaces() = default;
    void SetModel(ViewableModel* model);
    ViewableModel* GetModel() const { return model_; }

    DrawnSurface& Solvent() override { return solvent_; }
    DrawnSurface& Connolly() override { return connolly_; }
    SolventAccessSurface& GetSolventSurface() { return solvent_; }
    ConnollySurface& GetConnollySurface() { return connolly_; }

    ErrCode SaveParameters(Compound& compound) override;
    ErrCode SaveGeometry(Compound& compound) override;
    ErrCode LoadParameters(const Compound& compound) override;
    ErrCode LoadGeometry(const Compound& compound) override;

private:
    ViewableModel* model_ = nullptr;
    SolventAccessSurface solvent_;
    ConnollySurface connolly_;
};

// The chunk tags.
std::uint32_t SolventParameterTag();  // 'pSAP'
std::uint32_t ConnollyParameterTag(); // 'pCon'
std::uint32_t SolventGeometryTag();   // 'pSAS'
std::uint32_t ConnollyGeometryTag();  // 'pGeS'
