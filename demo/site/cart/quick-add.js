// Adds a gift set to the cart without leaving the page.
document.addEventListener("click", function (e) {
  var b = e.target.closest("[data-add]");
  if (!b) return;
  e.preventDefault();
  fetch("/cart/add?item=" + encodeURIComponent(b.dataset.add), { method: "POST" });
});
