// The gift card terms, written into the page once it has loaded: a crawler
// that does not run scripts never sees them (TE-006B on a rendered crawl).
document.addEventListener("DOMContentLoaded", function () {
  var terms = document.createElement("section");
  terms.innerHTML =
    "<h2>How gift cards work</h2><p>Every Harbor Tea gift card is sent within one working day, " +
    "by email as a printable card or by post in a folded paper sleeve with a short note written " +
    "by hand. Cards hold any amount from twenty dollars up to five hundred dollars and never " +
    "expire. They can be spent in the shop on the wharf or online, on loose leaf tea, teaware, " +
    "tasting flights and the monthly tea club, and any balance left after a purchase stays on " +
    "the card for the next visit. Lost cards can be replaced when you tell us the order number.</p>";
  document.querySelector("main").appendChild(terms);
});
