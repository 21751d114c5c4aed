// What the force-field library gives the model at the control's start-up: the builder of the writers'
// core molecule and the model's perception through the chemistry core. Installing twice changes nothing.
#pragma once

void InstallModelPerception();
