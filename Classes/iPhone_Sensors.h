#pragma once
// The motion sensors' per-frame sample. This host has no motion manager (no accelerometer, gyroscope or
// device motion), so every reading is zero and the attitude the identity, as on a device whose motion
// manager was never made. Main thread only.

void OrvexSampleMotionSensors();
