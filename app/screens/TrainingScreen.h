#pragma once
// TrainingScreen: a screen that shows one exercise. The screen that opens it through a segue tells it
// which exercise before it loads (the destination's `training`), whatever screen class it is.

#include <cstdint>

class TrainingScreen {
public:
    virtual ~TrainingScreen() = default;

    // The exercise index, 0 to 4.
    int32_t training() const { return training_; }
    void setTraining(int32_t training) { training_ = training; }

private:
    int32_t training_ { 0 };
};
