// The shipped sample report, and reports that are truncated or hostile.
#include <gtest/gtest.h>

int dummy_sample_placeholder;
