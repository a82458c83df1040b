#include "due/core/ControladorDue.h"
