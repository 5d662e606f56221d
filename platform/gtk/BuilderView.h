#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/Bundle.h"
#include "platform/InterfaceFile.h"
#include "platform/View.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WidgetBacked.h"

namespace pwk::gtk {

// A view whose widget comes from an interface file. The root of a file keeps
// the builder, and with it every object of the file, and the views of the
// objects with ids, so that a signal's sender lives as long as the screen.
class BuilderView : public View, public WidgetBacked {
 public:
  explicit BuilderView(GtkWidget* widget) : widget_(GTK_WIDGET(g_object_ref(widget))) {}
  GtkWidget* widget() const override { return widget_.get(); }

 private:
  friend InterfaceFileView makeViewFromInterfaceFile(const Bundle&, const std::string&,
                                                     const InterfaceActions&);
  GObjectPtr<GtkWidget> widget_;
  GObjectPtr<GtkBuilder> builder_;
  std::vector<std::shared_ptr<View>> parts_;
};

// GtkBuilder's reading of the file `name`.ui of the bundle, with each signal
// of the file connected to its handler's action (see UIFactory).
InterfaceFileView makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                            const InterfaceActions& actions);

}  // namespace pwk::gtk
