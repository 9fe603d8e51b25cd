// Fills the guide's table of unsigned services from the data.xml that the
// guide window writes beside the guides while it is open:
// Guide\VL-1006\<language>\data.xml, next to this page's folder
// Guide\BRVDG-VL-1006\<language> (in the window's own copy of the guide;
// the command line's result page lays them out alike). The window's HTML view is the
// system's web browser control, so this is old-style script: no let, no
// arrow functions, no textContent; the file is read with MSXML there and
// with XMLHttpRequest in other browsers.
(function () {
  var fields = ["NAME", "PATH", "COMPANY", "PRODUCT"];

  function dataAddress() {
    var page = String(window.location.href).split("#")[0].split("?")[0];
    var parts = page.split(/[\\\/]/);
    if (parts.length < 4) return null;
    var language = parts[parts.length - 2];
    parts.length = parts.length - 3;
    return parts.join("/") + "/VL-1006/" + language + "/data.xml";
  }

  function readDocument(address) {
    try {
      var request = new XMLHttpRequest();
      request.open("GET", address, false);
      request.send(null);
      if (request.responseXML && request.responseXML.documentElement) return request.responseXML;
      if (request.responseText && window.DOMParser) {
        var parsed = new DOMParser().parseFromString(request.responseText.replace(/^\s*<\?xml[^>]*\?>/, ""),
                                                     "application/xml");
        if (parsed.documentElement && parsed.getElementsByTagName("parsererror").length === 0) return parsed;
      }
    } catch (e) {
    }
    try {
      var msxml = new ActiveXObject("Microsoft.XMLDOM");
      msxml.async = false;
      if (msxml.load(address)) return msxml;
    } catch (e2) {
    }
    return null;
  }

  function textOf(node) {
    if (!node) return "";
    if (typeof node.textContent === "string") return node.textContent;
    return node.text || "";
  }

  // The section stays hidden where no script runs (the guide inlined into a
  // result page); without a list it says so instead of showing a table.
  function fill() {
    var section = document.getElementById("unsigned-services-section");
    var table = document.getElementById("unsigned-services");
    var none = document.getElementById("no-services-list");
    if (!section || !table || !none) return;
    section.style.display = "";
    var address = dataAddress();
    var xml = address ? readDocument(address) : null;
    var services = xml ? xml.getElementsByTagName("Service") : [];
    if (services.length === 0) {
      table.style.display = "none";
      none.style.display = "";
      return;
    }
    var body = table.getElementsByTagName("tbody")[0];
    for (var i = 0; i < services.length; ++i) {
      var row = document.createElement("tr");
      for (var f = 0; f < fields.length; ++f) {
        var cell = document.createElement("td");
        cell.appendChild(document.createTextNode(textOf(services[i].getElementsByTagName(fields[f])[0])));
        row.appendChild(cell);
      }
      body.appendChild(row);
    }
  }

  fill();
})();
