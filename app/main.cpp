/*
 * Runs the application loop with a newly made FNRAppDelegate as delegate.
 */
#include <memory>

#include "app/FNRAppDelegate.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  return pwk::UIApplicationMain(argc, argv, [] { return std::make_shared<pwk::FNRAppDelegate>(); });
}
