#include "Runtime/Animation/Kinemo/HumanoidClipEvaluation.h"
