// The mouse drag trackers of the model view: a drag turned into a free (trackball) rotation, a rotation about
// an axis, a translation of the view or of the atoms, or a zoom. A tracker is made once the cursor has left
// the press point; it follows the cursor step by step (Start at the press, Move for every cursor position,
// Finish at the release), redraws as it goes and leaves one undoable command when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"

class PartModel;
class PartModelView;
class ModelDynView;

// The angles about X and Y (radians) of a trackball step from the previous offset p to the current offset d
// of the cursor from the ball's centre, on a ball of radius 1.1 r; none when p lies outside r.
void TrackballAngles(compat::gdi::Point d, compat::gdi::Point p, std::int32_t r, double& aboutX,
                     double& aboutY);
// Half a degree per pixel from the press point, in radians: mode 1 by x, mode 3 by -x, modes 2, 4 and 5 by y.
double AxisAngle(compat::gdi::Point cursor, compat::gdi::Point press, std::int32_t mode);
// The diagonal is 1 and the elements above it are 0 (the translation is not looked at).
bool IsIdentity(const hv::MatrixTemplate3D<double>& m);

class CRotationTracker {
public:
    CRotationTracker(PartModelView& view, std::int32_t axisMode);
    virtual ~CRotationTracker() = default;
    CRotationTracker(const CRotationTracker&) = delete;
    CRotationTracker& operator=(const CRotationTracker&) = delete;

    virtual bool HasMoved() const = 0;
    // The drag from the press point; false when it does not start (the view may not change now).
    virtual bool Start(compat::gdi::Point press) = 0;
    // The cursor at a new position while the button is down.
    virtual void Move(compat::gdi::Point cursor) = 0;
    // The button was released.
    virtual void Finish() = 0;
    // Start, Move through the points, Finish: the whole drag at once. False when it did not start.
    bool Track(compat::gdi::Point press, const std::vector<compat::gdi::Point>& cursor);

    virtual bool IsBondRotation() const { return axisMode_ == 5; }
    virtual void ApplyRotation(hv::MatrixTemplate3D<double>& matrix, std::string& text) = 0;
    virtual void Update();
    virtual bool Begin();
    virtual void End();
    std::int32_t GetAxisMode() const { return axisMode_; }
    // The status text of the last step.
    const std::string& GetStatusText() const { return status_; }

protected:
    void SaveTransforms();
    void RestoreTransforms();
    // Splits the selection's fragments (every atom when none is selected) off into a moving view, or at the
    // bond on the side of the atom; the main view stands in when no split comes. Sets and saves transforms.
    void SplitMoving(class Bond* bond, class Atom* atom);
    // The centroid of the visible atoms of the view (the main view: of every visible atom).
    Point3D CentroidOf(ModelDynView* view) const;
    void Report(const std::string& text);

    PartModelView& view_;
    PartModel* model_;
    std::int32_t axisMode_;
    ModelDynView* moving_ = nullptr;
    ModelDynView* main_ = nullptr;
    hv::MatrixTemplate3D<double> start_;
    hv::MatrixTemplate3D<double> savedMain_;
    hv::MatrixTemplate3D<double> savedMoving_;
    hv::MatrixTemplate3D<double> working_;
    compat::gdi::Point press_{0, 0};
    std::string status_;
};

class CRotationTrackBall : public CRotationTracker {
public:
    CRotationTrackBall(PartModelView& view, bool moveAtoms);
    bool HasMoved() const override { return !IsIdentity(accumulated_); }
    bool Start(compat::gdi::Point press) override;
    void Move(compat::gdi::Point cursor) override;
    void Finish() override { End(); }
    bool IsBondRotation() const override { return false; }
    void ApplyRotation(hv::MatrixTemplate3D<double>& matrix, std::string& text) override;
    const hv::MatrixTemplate3D<double>& GetAccumulated() const { return accumulated_; }
    compat::gdi::Point GetBallCentre() const { return ballCentre_; }
    std::int32_t GetBallRadius() const { return radius_; }

private:
    double aboutX_ = 0, aboutY_ = 0;
    Point3D rotationCentre_;
    Point3D trackballCentre_;
    hv::MatrixTemplate3D<double> accumulated_;
    compat::gdi::Point ballCentre_{0, 0};
    compat::gdi::Point previous_{0, 0};
    std::int32_t radius_ = 0;
};

class CRotationTrackAxis : public CRotationTracker {
public:
    CRotationTrackAxis(PartModelView& view, std::int32_t axisMode, bool moveAtoms, bool otherSide);
    bool HasMoved() const override { return angle_ != 0; }
    bool Start(compat::gdi::Point press) override;
    void Move(compat::gdi::Point cursor) override;
    void Finish() override { End(); }
    void ApplyRotation(hv::MatrixTemplate3D<double>& matrix, std::string& text) override;
    double GetAngle() const { return angle_; }

private:
    double angle_ = 0;
    Point3D axis1_, axis2_;
    compat::gdi::Point last_{0, 0};
};

class TranslationTracker : public CRotationTracker {
public:
    TranslationTracker(PartModelView& view, bool moveAtoms, bool middle);
    bool HasMoved() const override { return drag_.x != 0 || drag_.y != 0 || drag_.z != 0; }
    bool Start(compat::gdi::Point press) override;
    void Move(compat::gdi::Point cursor) override;
    void Finish() override { End(); }
    void ApplyRotation(hv::MatrixTemplate3D<double>&, std::string&) override {}
    void Update() override;
    bool Begin() override { return true; }
    void End() override;

private:
    Point3D applied_;
    Point3D drag_;
    // Whether the middle button started the drag; kept with the tracker, read by nothing yet.
    [[maybe_unused]] bool middle_;
    bool moveAtoms_;
    double zoom_ = 1;
    hv::MatrixTemplate3D<double> startTransform_;
    compat::gdi::Point last_{0, 0};
    // Where the atoms stood at the press: undo puts them back there exactly, not at the sum of the steps.
    std::vector<std::pair<class Atom*, Point3D>> startPositions_;
};

class CZoomTracker : public CRotationTracker {
public:
    explicit CZoomTracker(PartModelView& view) : CRotationTracker(view, 0) {}
    bool HasMoved() const override { return false; }
    bool Start(compat::gdi::Point press) override;
    void Move(compat::gdi::Point cursor) override;
    void Finish() override;
    void ApplyRotation(hv::MatrixTemplate3D<double>&, std::string&) override {}

private:
    Point3D startOffset_;
    double startZoom_ = 1;
    double cx_ = 0, cy_ = 0;
    bool started_ = false;
    compat::gdi::Point last_{0, 0};
};
