#include "app/CommandLineFilePicker.h"
