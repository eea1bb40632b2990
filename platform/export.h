// Export marker of the platform libraries (built with hidden visibility by default).
#pragma once
#define ORVEX_PLATFORM_API __attribute__((visibility("default")))
